        ABA
        WAI
        TAP
        NOP     5
HERE:   TPA
