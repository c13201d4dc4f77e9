* The machine levels apply in the classic syntax: here the 68HC11's.
TEST    TEST                    a label and an instruction
        LSL A
        LDD     #$1234
        LDAA    5,Y
        INY     count up
        BSET    $10,#$55
        STD     X
