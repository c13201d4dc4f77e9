C: NOP
A: NOP
B: NOP
