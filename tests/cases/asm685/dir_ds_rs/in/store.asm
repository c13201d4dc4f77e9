 NOP
 NOP
 .DS 0
 NOP
 .RS 4
L: .RS 2
 NOP
 .DS -2
 NOP
 .DS LATER
LATER: NOP
