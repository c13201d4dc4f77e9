 .TITLE "Unpaged"
A: NOP
B: NOP
C: NOP
D: NOP
E: NOP
