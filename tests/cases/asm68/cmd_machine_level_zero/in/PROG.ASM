	.NULL
