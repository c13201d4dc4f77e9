* STACK6800: included files, macros and conditional assembly in the classic
* layout, against crasm: an included file of definitions, macros with
* arguments by position, nested conditions with ELSE and ENDC, EXITM.
        INCLUDE stack6800.inc
STORE   MACRO
        STAA    \1
        STAB    \2
        ENDM
BYTES   MACRO
        FCB     \1,\2,\3
        ENDM
EARLY   MACRO
        LDAA    #\1
        IF      \1
        EXITM
        ENDC
        CLRA
        ENDM
        ORG     $0100
START   LDAA    #COUNT
        STORE   PIA,PIA+1
        BYTES   7,8,9
        IF      DEBUG
        LDAB    #$55
        IF      COUNT-3
        NOP
        ELSE
        INCA
        ENDC
        ELSE
        LDAB    #$AA
        ENDC
        EARLY   0
        EARLY   2
        RTS
