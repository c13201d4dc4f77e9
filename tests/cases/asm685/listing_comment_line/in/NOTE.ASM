	.ORG	$10
	NOP
; a comment line
	RTS		; after an instruction
