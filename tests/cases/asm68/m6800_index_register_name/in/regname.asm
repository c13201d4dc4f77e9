        LDAA    5,Y
        STAB    2,SP
        CLR     0,Y
        LDAA    5,X
