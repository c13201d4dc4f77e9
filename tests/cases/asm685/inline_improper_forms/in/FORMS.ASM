	STA	#5		; expect: warning 17 "improper element in expression" column 9
	CLR	5,X2	; expect: warning 17 "improper element in expression" column 9, warning 7 "unnecessary expressions" column 9
	X		; expect: warning 7 "unnecessary expressions" column 2
	AND	#$0F	; the AND instruction
	LDA	LATER+1,Y	; expect: warning 17 "improper element in expression" column 14, warning 7 "unnecessary expressions" column 14
	.DB	LATER
	.EQU	LATER,7
