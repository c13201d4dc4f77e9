	LDAA	#$FF
	LDAA	#256	; expect: warning 36 "expression must be in range -128 to 255" column 11
	LDAA	5,Y	; expect: warning 17 "improper element in expression" column 9, warning 7 "unnecessary expressions" column 9
	LDAA	#BIG	; expect: warning 36 "expression must be in range -128 to 255"
	LDAA	0,X	; indexed, no diagnostic
	STAA	#1	; expect: warning 17 "improper element in expression" column 9
	BRA	FAR	; expect: error 39 "attempt to branch out of bounds"
	.EQU	BIG,300
FAR:	.ORG	$200
