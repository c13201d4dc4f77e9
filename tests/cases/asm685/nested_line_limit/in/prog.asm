 .REPT 100
 NOP
 .ENDR
 .DB 1
