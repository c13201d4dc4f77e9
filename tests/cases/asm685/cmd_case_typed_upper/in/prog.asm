	.TITLE "T"
