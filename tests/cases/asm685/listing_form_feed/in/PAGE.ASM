	.TITLE	"FF"
	NOP
	NOP
	NOP
	NOP
	NOP
	NOP
