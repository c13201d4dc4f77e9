 .SET V, 1
 .SET V, 2
 .EQU W, 1
 .EQU W, 2
 .DB V, W
 .EQU W2 3
 .EQU NOP, 1
 .DB W2
