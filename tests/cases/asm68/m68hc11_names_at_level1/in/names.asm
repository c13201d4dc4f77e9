; At level 1 the names of the 6801 and the 68HC11 are the program's own
        .ORG    $0100
        .EQU    Y, 2
TEST:   LDAA    #Y
LDD:    LDX     #STOP
        JSR     LDD
STOP:   LDAA    5,Y
        BRA     TEST
