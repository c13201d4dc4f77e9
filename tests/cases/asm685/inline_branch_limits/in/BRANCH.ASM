	BRA	*
	BRA	*+129
	BRA	*+130	; expect: error 39 "attempt to branch out of bounds" column 11
	BRA	*-126
	BRA	*-127	; expect: error 39 "attempt to branch out of bounds" column 11
	BRA	NEAR
	BRA	FAR	; expect: error 39 "attempt to branch out of bounds"
NEAR:	.ORG	$8B
FAR:	.ORG	$8E
