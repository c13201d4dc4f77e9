 .ELSE          ; expect: error "no .IF for this directive" column 2
 .ENDIF         ; expect: error "no .IF for this directive" column 2
 .ELSEIF 1      ; expect: error "no .IF for this directive" column 2
 .IF FWD        ; expect: error 26 "opcode requires expression be evaluated on first pass" column 6
 .DB 300
 .ELSE
 .DB 301        ; expect: warning "expression must be in range -128 to 255"
 .ELSE          ; expect: error ".ELSE already given for this .IF" column 2
 .DB 302
 .ELSEIF 1      ; expect: error ".ELSE already given for this .IF" column 2
 .ENDIF
FWD: NOP
 .INCLUDE "inc.inc"
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .IF 1
 .DB 303       ; expect: warning "expression must be in range -128 to 255"
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .ENDIF
 .IF 1         ; expect: error ".IF without .ENDIF: the .IF of line 83"
 NOP
