        LDAA    #$FF
        LDAA    #-128
        LDAA    #256
        LDAB    #-129   ; one below the range
