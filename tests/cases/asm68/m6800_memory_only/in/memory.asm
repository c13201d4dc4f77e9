START:  CLR     $10
        CLR     0,X
        JSR     0,X
        JMP     START
        JMP     LATER
        TST     5
LATER:  RTS
