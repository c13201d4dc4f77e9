	NOP


	LDA	LATE,X1
LATE:	.CEQU	300
	.END
; not assembled
