 5
 NAME
FOO LDA #1
L: 7
 NOP
