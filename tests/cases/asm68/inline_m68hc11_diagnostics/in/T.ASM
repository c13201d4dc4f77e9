        .ORG    $0100
        STD     #$1234  ; expect: warning 17 "improper element in expression" column 24
        STY     #1      ; expect: warning 17 "improper element in expression" column 24
        LDAA    300,Y   ; expect: warning 47 "expression must be in range 0 to 255" column 24
        LDAA    >5,Y    ; expect: warning 17 "improper element in expression" column 17
        BSET    300,#1  ; expect: warning 47 "expression must be in range 0 to 255" column 20
        BSET    $10,#300 ; expect: warning 36 "expression must be in range -128 to 255" column 25
        BRSET   $10,#1,*+200 ; expect: error 39 "attempt to branch out of bounds" column 29
        BSET    BIG,#BIG ; expect: warning 47 "expression must be in range 0 to 255", warning 36 "expression must be in range -128 to 255"
        BRCLR   5,Y,#1,FAR ; expect: error 39 "attempt to branch out of bounds"
        BCLR    $10     ; expect: warning 19 "comma expected" column 24
        .COMMAND +M1
        IDIV            ; expect: warning 45 "opcode not implemented for this machine level"
        LDAA    5,Y     ; expect: warning 45 "opcode not implemented for this machine level"
        JSR     $45     ; extended at level 1, no diagnostic
        .EQU    BIG, 300
FAR:    .ORG    $0300
