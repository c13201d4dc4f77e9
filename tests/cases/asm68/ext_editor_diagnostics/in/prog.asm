
        LDAA    300,X

        LDAB    <LATER
LATER:  .CEQU   300
