 NOP
 .DB 1
 NOP
