	NOP	5
