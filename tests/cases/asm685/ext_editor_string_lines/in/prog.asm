        .DB     "AB
CD"
        NOP
        LDA     FWD,X1
FWD:    .CEQU   300
