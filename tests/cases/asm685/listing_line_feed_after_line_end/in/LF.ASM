	NOP

