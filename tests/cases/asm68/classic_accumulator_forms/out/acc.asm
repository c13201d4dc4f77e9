* The accumulator as a field of its own, and X alone for 0,X.
DATA    EQU     $0040
        LDA A   #1
        LDAA    #2
        LDA B   DATA
        STA B   X
        STA A   5,X
        ADD A   #$10
        AND B   #$0F
        ORA A   DATA
        CMP B   X
        PSH A   save A
        PUL B
        CLR A
        CLR B
        CLR     DATA
        CLR     X
        NEG A
        TST B
        JMP     X
        JSR     X
        LDA     #1
