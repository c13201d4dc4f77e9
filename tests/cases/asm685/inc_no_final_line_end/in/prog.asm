 .MACRO M
 .DB 7
 .ENDM
 .INCLUDE "x.inc"
 M