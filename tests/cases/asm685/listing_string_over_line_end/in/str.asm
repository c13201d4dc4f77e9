        NOP
        .DB     "A
B"
