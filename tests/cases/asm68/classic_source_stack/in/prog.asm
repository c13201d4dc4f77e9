* The source stack in the classic layout.
        INCLUDE defs.inc
        INCLUDE "more.inc"
SETA    MACRO   VALUE
        LDAA    #\VALUE
        ENDM
        MACRO   PAIR
        FCB     \0,\1
        ENDM
        ORG     $0200
START   SETA    5               comment after the operand
        PAIR    1, 2
        PAIR    <3,4>
        SETA    'A
        IF      LIMIT>=16 && DEBUG
        NOP
        ELSEIF  LIMIT=8
        INCA
        ELSE
        DECA
        ENDC
        IFNDEF  UNDEFINED
        REPT    2
        TAB
        ENDR
        ENDIF
LOOP    BRA     1$
1$      BRA     LOOP
