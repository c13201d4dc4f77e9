 .MACRO LDA            ; expect: error "name taken by a mnemonic or directive" column 9
 .ENDM
 .MACRO .DB            ; expect: error "name taken by a mnemonic or directive" column 9
 .ENDM
 .MACRO                ; expect: error "macro name expected"
 .ENDM
LABEL: NOP
 .MACRO LABEL          ; expect: warning 27 "attempt to redefine this symbol not allowed" column 9
 .ENDM
 .MACRO M P1, P1, 2X   ; expect: error "improper macro parameter name" column 15, error "improper macro parameter name" column 19
 .ENDM
 .MACRO TWICE
 NOP
 .ENDM
 .MACRO TWICE          ; expect: error "macro already defined" column 9
 .ENDM
 .ENDM                 ; expect: error ".ENDM without .MACRO" column 2
 .EXITM                ; expect: error ".EXITM outside a macro" column 2
 .ENDR                 ; expect: error ".ENDR without .REPT" column 2
 .REPT FWD             ; expect: error 26 "opcode requires expression be evaluated on first pass" column 8
 .ENDR
 .REPT -1              ; expect: warning "expression out of range" column 8
 .ENDR
 .MACRO BAD
 .DB 300               ; expect: note "in expansion of macro BAD"
 LDA MISSING           ; expect: note "in expansion of macro BAD" column 6
 .ENDM
 BAD                   ; expect: warning "expression must be in range -128 to 255", warning "undefined symbol on second pass"
 .REPT 1               ; expect: warning "expression must be in range -128 to 255"
 .DB 301               ; expect: note "in expansion of .REPT"
 .ENDR
FWD: .MACRO OPEN       ; expect: error ".MACRO without .ENDM: the .MACRO of line 35"
 NOP
