* Diagnostics of the classic syntax.
        EQU     1
"X      NOP
        FCC     /no end
        FCB     "no end
        FCB     'A,'
VALUE   FILL    LATER,2
        BSZ     LATER
        SPC     LATER
        FILL    300,1
LATER   FOO     1
