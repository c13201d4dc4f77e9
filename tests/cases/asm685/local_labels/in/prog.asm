A: BRA 1$
1$: BRA 2$
2$: BRA 1$
 .EQU E, 5
S: .CSET 3
 BRA 1$
 .MACRO M
L\@: NOP
 .ENDM
 M
 BRA 2$
B: BRA 1$
1$: NOP
65535$: BRA 65535$
C: .DW 2$
