; the statement of line 12 is assembled at $0100









	.ORG	$0100
LOOP: LDA #1
