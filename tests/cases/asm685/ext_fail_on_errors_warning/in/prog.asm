        NOP     5
