        LDX     #$1234
        STX     #1
        LDS     #-1
        STS     #$ABCD
        CPX     $12
        LDX     4,X
        STS     $1234
