TOP:    .DS     200
        BRA     TOP
