        BNE     FAR
        .ORG    $0100
FAR:    RTS
