        LDAA    #1
        X
        LDAB    #2
