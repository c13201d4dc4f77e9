START   NOP
        .COMMAND +C
        BRA     START
