        .TITLE  "MONLIB - hex output, memory dump and checksum for the 6800"
;
; Routines of a small ROM monitor for a 6800 with an MC6850 ACIA:
; OUTCH sends a character, OUTHEX a byte as two hex digits, DUMP shows
; memory sixteen bytes a line, CHKSUM adds up a block of memory.
;
ACIACS: .CEQU   $8004           ; ACIA control and status
ACIADA: .CEQU   $8005           ; ACIA data
        .EQU    TDRE, $02       ; status: transmit data register empty
        .EQU    CR, $0D
        .EQU    LF, $0A
        .EQU    PERLINE, 16     ; bytes on one dump line

        .ORG    $0000           ; page-zero work area
PTR:    .DS     2               ; address of the block
COUNT:  .DS     1               ; bytes left in the block
COLUMN: .DS     1               ; bytes left on the dump line
SUM:    .DS     2               ; checksum

        .ORG    $E000
; OUTCH: send the character in A; B is kept.
OUTCH:  PSHB
OUTCH1: LDAB    ACIACS
        BITB    #TDRE
        BEQ     OUTCH1          ; wait until the ACIA can take it
        STAA    ACIADA
        PULB
        RTS

; OUTHEX: send A as two hex digits; A is lost.
OUTHEX: PSHA
        LSRA
        LSRA
        LSRA
        LSRA
        BSR     OUTDIG          ; the high nibble
        PULA
OUTDIG: ANDA    #$0F            ; the low nibble
        ADDA    #'0'
        CMPA    #'9'
        BLS     OUTCH
        ADDA    #'A'-'9'-1
        BRA     OUTCH

; CRLF: end the line on the terminal.
CRLF:   LDAA    #CR
        BSR     OUTCH
        LDAA    #LF
        BRA     OUTCH

; DUMP: show COUNT bytes from PTR, each line starting with its address.
DUMP:   LDX     PTR
DLINE:  STX     PTR             ; the address of the line
        LDAA    PTR
        BSR     OUTHEX
        LDAA    PTR+1
        BSR     OUTHEX
        LDAB    #PERLINE
        STAB    COLUMN
DBYTE:  LDAA    #' '
        BSR     OUTCH
        LDAA    0,X
        BSR     OUTHEX
        INX
        DEC     COUNT
        BEQ     DDONE
        DEC     COLUMN
        BNE     DBYTE
        BSR     CRLF
        BRA     DLINE
DDONE:  BRA     CRLF

; CHKSUM: the 16-bit sum of COUNT bytes from PTR, left in SUM.
CHKSUM: LDX     PTR
        CLR     SUM
        CLR     SUM+1
CLOOP:  LDAA    SUM+1
        ADDA    0,X
        STAA    SUM+1
        LDAA    SUM
        ADCA    #0
        STAA    SUM
        INX
        DEC     COUNT
        BNE     CLOOP
        RTS

; Self test: dump and add up the monitor itself.
SELF:   LDS     #$00FF
        LDX     #OUTCH
        STX     PTR
        LDAA    #MONEND-OUTCH
        STAA    COUNT
        BSR     DUMP
        LDX     #OUTCH
        STX     PTR
        LDAA    #MONEND-OUTCH
        STAA    COUNT
        BSR     CHKSUM
        SWI
MONEND:

        .ORG    $FFF8
        .DW     SELF,SELF,SELF,SELF ; IRQ, SWI, NMI, reset
        .END    SELF
