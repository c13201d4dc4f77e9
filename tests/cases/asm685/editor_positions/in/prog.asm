 .INCLUDE "macros.inc"
 MK 300           ; expect: warning "expression must be in range -128 to 255"
 .MACRO A
 MK 301           ; expect: note "in expansion of macro A"
 .ENDM
 A                ; expect: warning "expression must be in range -128 to 255"
 .INCLUDE "rept.inc"
