        LDAA    5,X
        LDAA    300,X
        LDAA    >5,X
        LDAB    0,X
        STAA    255,X
        LDX     -1,X
        CMPB    <5,X
