 .INCLUDE "defs.inc"
 .ORG $100
 LDAA #1
 STORE A, PIA
 STORE B, <$10>
 .REPT 2
 INCA
 .ENDR
 .IF PIA-$8004
 NOP
 .ELSE
 RTS
 .ENDIF
