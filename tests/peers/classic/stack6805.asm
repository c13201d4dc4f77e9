* STACK6805: included files, macros, conditional assembly and repetitions
* in the classic layout, against dasm (processor 68705): an included file
* of definitions, macros with arguments by position, nested conditions
* with ELSE and ENDIF, EXITM, REPT.
        INCLUDE "stack6805.inc"
STORE   MACRO
        STA     \1
        STX     \2
        ENDM
BYTES   MACRO
        FCB     \1,\2,\3
        ENDM
EARLY   MACRO
        LDA     #\1
        IF      \1
        EXITM
        ENDIF
        CLRA
        ENDM
        ORG     $0100
START   LDA     #COUNT
        STORE   PORTA,PORTB
        BYTES   7,8,9
        IF      DEBUG
        LDX     #$55
        IF      COUNT-3
        NOP
        ELSE
        INCA
        ENDIF
        ELSE
        LDX     #$AA
        ENDIF
        EARLY   0
        EARLY   2
        REPT    2
        INCX
        ENDR
        RTS
