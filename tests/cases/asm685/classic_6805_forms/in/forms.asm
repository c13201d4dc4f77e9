* The Motorola spellings of the 6805, with the addressing modes of the native dialect.
PORT    EQU     $01
        ORG     $0080
LOOP    BRSET   0,PORT,LOOP     wait for bit 0
        BSET    3,PORT
        MUL                     MUL is MULT
        ASLA                    ASL is LSL
        ASLX
        ASL     PORT
        ASL     X               X alone is 0,X
        LDA     X
        LDA     ,X
        LDA     4,X
        STA     LATER           a forward reference takes the extended form
        STA     <LATER          unless < forces the direct one
        LDA     >PORT
        JMP     X
        JSR     LATER,X
LATER   RTS
