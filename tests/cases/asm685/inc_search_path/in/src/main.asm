 .INCLUDE "local.inc"
 .INCLUDE "DEFS.INC"
 .INCLUDE "extra.inc"
 .INCLUDE "..\lib\regs.inc"
START: LDA #VALUE
