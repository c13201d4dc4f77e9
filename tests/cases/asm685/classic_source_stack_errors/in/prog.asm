        ENDC                    ; expect: error "no .IF for this directive" column 9
        IF      FWD             ; expect: error 26 "opcode requires expression be evaluated on first pass" column 17
        NOP
        ENDC
FWD     NOP
ADD     MACRO                   ; expect: error "name taken by a mnemonic or directive" column 1
        ENDM
        MACRO                   ; expect: error "macro name expected"
        ENDM
        EXITM                   ; expect: error ".EXITM outside a macro" column 9
        ENDR                    ; expect: error ".ENDR without .REPT" column 9
        INCLUDE                 ; expect: error "file name expected" column 9
        INCLUDE nothere.inc     ; expect: error "cannot find file: nothere.inc" column 9
BAD     MACRO
        FCB     300             ; expect: note "in expansion of macro BAD"
        ENDM
        BAD                     ; expect: warning "expression must be in range -128 to 255"
        IFDEF   NOTHERE
        ELSE
        ELSE                    ; expect: error ".ELSE already given for this .IF" column 9
        ENDIF
OPEN    MACRO                   ; expect: error ".MACRO without .ENDM: the .MACRO of line 23"
        NOP
