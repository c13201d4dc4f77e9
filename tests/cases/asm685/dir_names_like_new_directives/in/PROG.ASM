.IF:    NOP
        BRA     .IF
        .EQU    .ENDIF, 5
        LDA     #.ENDIF
.MACRO: .DB     .MACRO
        .END
