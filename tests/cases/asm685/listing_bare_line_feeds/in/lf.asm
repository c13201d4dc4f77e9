	NOP


	NOP
