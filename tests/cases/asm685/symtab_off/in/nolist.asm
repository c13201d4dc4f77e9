A: NOP
B: NOP
