        .COMMAND +E
        .DS     LATER
LATER:  NOP
