 .DB "ABC",0
 .DB 1,,2
 .DB 300
 .DB -128
 .DB ""
 .DB 7
