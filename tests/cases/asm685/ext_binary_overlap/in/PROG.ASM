	.ORG	$0200
	.DB	1,2,3
	.ORG	$0201
	.DB	9
