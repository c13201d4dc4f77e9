        LDAA    $FF
        LDAA    $100
        LDAA    >$10
        LDAA    <$1234
        STAB    >0
        LDAA    -1
