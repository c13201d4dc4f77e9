START:	NOP
START:	NOP		; expect: warning 12 "attempt to redefine symbol" column 1
	FOO	5		; expect: warning 20 "undefined opcode" column 4
	NOP	5		; expect: warning 7 "unnecessary expressions" column 6
	.DB	(1+2		; expect: warning 11 "unmatched parenthesis" column 11
	.DB	300		; expect: warning 36 "expression must be in range -128 to 255" column 0
	.DW	LATER/ZERO	; expect: warning 13 "division by 0--1 substituted" column 11
	.DW	NOWHERE		; expect: warning 40 "undefined symbol on second pass" column 6
	.ORG	LATER		; expect: error 14 "origin expr must be evaluateable on first pass" column 13
LATER:	.EQU	ZERO,0
