" SPDX-License-Identifier: MIT
" Vim syntax file for asm685 (6805) and asm68 (6800) sources, in both
" layouts: the native one (labels with a colon, directives with a dot,
" ; comments) and the classic Motorola one (labels in column 1 without a
" colon, * comment lines, ORG FCB and the like, $hex %binary @octal).
if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

syntax case ignore
" Directives begin with a dot; keywords win over matches at one place.
syntax iskeyword @,48-57,_,.

syntax keyword asm68Mnemonic ABA ADC ADCA ADCB ADD ADDA ADDB AND ANDA ANDB ASL ASLA ASLB ASR ASRA ASRB ASRX BCC BCLR
syntax keyword asm68Mnemonic BCS BEQ BGE BGT BHCC BHCS BHI BHS BIH BIL BIT BITA BITB BLE BLO BLS BLT BMC BMI BMS BNE
syntax keyword asm68Mnemonic BPL BRA BRCLR BRN BRSET BSET BSR BVC BVS CBA CLC CLI CLR CLRA CLRB CLRX CLV CMP CMPA CMPB
syntax keyword asm68Mnemonic COM COMA COMB COMX CPX DAA DEC DECA DECB DECX DES DEX EOR EORA EORB INC INCA INCB INCX INS
syntax keyword asm68Mnemonic INX JMP JSR LDA LDAA LDAB LDS LDX LSL LSLA LSLX LSR LSRA LSRB LSRX MULT NEG NEGA NEGB NEGX
syntax keyword asm68Mnemonic NOP ORA ORAA ORAB PSHA PSHB PULA PULB ROL ROLA ROLB ROLX ROR RORA RORB RORX RSP RTI RTS
syntax keyword asm68Mnemonic SBA SBC SBCA SBCB SEC SEI SEV STA STAA STAB STOP STS STX SUB SUBA SUBB SWI TAB TAP TAX TBA
syntax keyword asm68Mnemonic TPA TST TSTA TSTB TSTX TSX TXA TXS WAI WAIT
syntax keyword asm68Mnemonic ABX ABY ADDD ASLD CPD CPY DEY FDIV IDIV INY LDD LDY LSLB LSLD LSRD MUL PSHX PSHY
syntax keyword asm68Mnemonic PULX PULY STD STY SUBD TEST TSY TYS XGDX XGDY
syntax keyword asm68Directive .ORG .PAGE .DB .DW .DRW .DS .RS .EQU .SET .CEQU .CSET .OPDEF
syntax keyword asm68Directive .SEGMENT .CODE .TITLE .EJECT .COMMAND .NULL .END
syntax keyword asm68Directive .INCLUDE .INCBIN .IF .ELSEIF .ELSE .ENDIF .IFDEF .IFNDEF .MACRO .ENDM .EXITM .REPT .ENDR
syntax keyword asm68ClassicDirective ORG EQU SET FCB FDB FCC RMB BSZ ZMB FILL NAM TTL PAGE SPC OPT END
syntax keyword asm68ClassicDirective INCLUDE IF ELSEIF ELSE ENDIF ENDC IFDEF IFNDEF MACRO ENDM EXITM REPT ENDR
syntax keyword asm68Register X X1 X2 Y
syntax keyword asm68Operator OR XOR NOT MOD SHL SHR

syntax match asm68Label "[A-Za-z._][A-Za-z0-9._]*:"
syntax match asm68ClassicLabel "^[A-Za-z._][A-Za-z0-9._]*\ze\%(\s\|$\)"

syntax match asm68Number "\$\x\+"
syntax match asm68Number "\<0[xX]\x\+\>"
syntax match asm68Number "\<\d\+[dDoOqQbB]\=\>"
syntax match asm68Number "\<\d\x*[hH]\>"
syntax match asm68Number "\<[dDoOqQbBhHxX]'\x\+"
syntax match asm68Number "%[01]\+\>"
syntax match asm68Number "@\o\+\>"

syntax match asm68Escape "\\\%(x\x\{1,2}\|\o\{1,3}\|.\)" contained
syntax match asm68Character "'\%(\\\%(x\x\{1,2}\|\o\{1,3}\|.\)\|[^\\']\)'" contains=asm68Escape
syntax region asm68String start=+"+ skip=+\\.+ end=+"+ contains=asm68Escape
syntax match asm68FccString "\<FCC\s\+\zs\([^[:space:][:alnum:]_]\).\{-}\1"

syntax match asm68Comment ";.*$" contains=@Spell
syntax match asm68Comment "^\*.*$" contains=@Spell

highlight default link asm68Comment Comment
highlight default link asm68Label Label
highlight default link asm68ClassicLabel Label
highlight default link asm68Directive PreProc
highlight default link asm68ClassicDirective PreProc
highlight default link asm68Mnemonic Statement
highlight default link asm68Register Identifier
highlight default link asm68Operator Operator
highlight default link asm68Number Number
highlight default link asm68Character Character
highlight default link asm68String String
highlight default link asm68FccString String
highlight default link asm68Escape SpecialChar

let b:current_syntax = 'asm68'
let &cpo = s:cpo_save
unlet s:cpo_save
