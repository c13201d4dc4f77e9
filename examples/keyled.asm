        .TITLE  "KEYLED - four keys to a seven-segment display, MC68705P3"
;
; Reads four keys on port A (bits 0-3, active low), shows the number of
; the key on a seven-segment display on port B and blinks the decimal
; point (port C bit 0) while no key is pressed. The debounce delay runs
; from RAM: it is kept in ROM at $0700 and copied to $0040 at reset.
;
PORTA:  .CEQU   $00             ; port A data: the keys
PORTB:  .CEQU   $01             ; port B data: segments g-a
PORTC:  .CEQU   $02             ; port C data: the point
DDRA:   .CEQU   $04             ; data direction registers
DDRB:   .CEQU   $05
DDRC:   .CEQU   $06
        .EQU    POINT, 0        ; port C bit of the point
        .EQU    RUNAT, $0040    ; where the delay routine runs
        .EQU    STORED, $0700   ; where it is kept in ROM
        .SET    COUNT, 100      ; outer count of the delay loop

; Page-zero variables: no object bytes, only addresses.
        .SEGMENT RAM
        .SEGMENT RAMCODE, STORED-RUNAT
        .SEGMENT TABLES
        .SEGMENT VECTORS

RAM
        .ORG    $0010
KEY:    .DS     1               ; the key last pressed
BLINK:  .DS     1               ; blink counter

; The delay routine, assembled for the address it runs at; its origin
; places its bytes at STORED in the object file.
RAMCODE
        .ORG    RUNAT
DELAY:  LDA     #COUNT
DLOOP1: CLRX
DLOOP2: DECX
        BNE     DLOOP2
        DECA
        BNE     DLOOP1
        RTS
DLEN:   .CEQU   *-DELAY         ; length of the routine

        .CODE
        .ORG    $0080
RESET:  RSP
        CLR     DDRA            ; port A: inputs
        LDA     #$FF
        STA     DDRB            ; ports B and C: outputs
        STA     DDRC
        CLRX
COPY:   LDA     STORED,X        ; copy the delay routine to RAM
        STA     RUNAT,X
        INCX
        CPX     #DLEN
        BNE     COPY

MAIN:   BRCLR   0,PORTA,KEY0    ; the first key found down wins
        BRCLR   1,PORTA,KEY1
        BRCLR   2,PORTA,KEY2
        BRCLR   3,PORTA,KEY3
        DEC     BLINK           ; no key: blink the point now and then
        BNE     MAIN
        LDA     PORTC
        EOR     #1 SHL POINT
        STA     PORTC
        BRA     MAIN

KEY3:   LDX     #3
        BRA     SHOW
KEY2:   LDX     #2
        BRA     SHOW
KEY1:   LDX     #1
        BRA     SHOW
KEY0:   CLRX
SHOW:   STX     KEY
        JSR     DELAY           ; debounce
        BRSET   0,PORTA,MAIN    ; gone again: a bounce, not a key
        LDX     KEY
        LDA     PATTERN,X       ; look the digit up
        STA     PORTB
        BRA     MAIN

TABLES
        .ORG    $0300
PATTERN:                        ; segments of the digits 0-9, bit 0 = a
        .DB     $3F,$06,$5B,$4F,$66,$6D,$7D,$07,$7F,$6F
BANNER: .DB     "KEYLED 1.0",0

VECTORS
        .ORG    $07F8
        .DW     RESET,RESET,RESET,RESET ; timer, interrupt, SWI, reset

        .END    RESET
