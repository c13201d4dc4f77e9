        BSR     NEXT
NEXT:   BRA     *
        BNE     FAR
        BEQ     NEAR
        .DS     $7E
FAR:    NOP
NEAR:   NOP
        BCS     *-126
        BCC     *-127
        BMI     *+129
        BPL     *+130
