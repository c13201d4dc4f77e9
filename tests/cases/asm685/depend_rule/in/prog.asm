 .INCLUDE "defs.inc"
 .INCBIN "my font.bin"
 .INCLUDE "defs.inc"
