        LDAA    #BIG
        LDAB    #MINUS1
        LDX     #WORD
        LDAA    PAGE1,X
        LDAA    <PAGE1
        LDAA    <SMALL
        LDAA    SMALL
        BRA     AHEAD
        STAA    SMALL,X
        JSR     AHEAD
AHEAD:  RTS
        .EQU    BIG, 300
        .EQU    MINUS1, -1
        .EQU    WORD, $1234
        .EQU    PAGE1, 256
        .EQU    SMALL, $12
