* +E and +G in the classic syntax
        BRA     FAR
        RMB     200
FAR     LDA A   #1
