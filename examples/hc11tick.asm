        .TITLE  "HC11TICK - seconds from a timer interrupt, reported on the SCI of a 68HC11"
        .COMMAND +M3            ; the 68HC11 instruction set
;
; A 68HC11 with an 8 MHz crystal (E clock 2 MHz), its registers at $1000.
; Output compare 2 interrupts every 10 ms; every hundredth interrupt adds a
; second and sets FLAG. The main program waits for FLAG and sends the count
; through the SCI at 9600 baud, as five digits and " s".
;
        .EQU    REGS, $1000     ; the register block; offsets into it:
        .EQU    TCNT, $0E       ; free-running counter
        .EQU    TOC2, $18       ; output compare 2
        .EQU    TMSK1, $22      ; timer interrupt mask 1
        .EQU    TFLG1, $23      ; timer interrupt flags 1
        .EQU    BAUD, $2B
        .EQU    SCCR1, $2C
        .EQU    SCCR2, $2D
        .EQU    SCSR, $2E
        .EQU    SCDR, $2F
        .EQU    OC2F, $40       ; TMSK1, TFLG1: output compare 2
        .EQU    TDRE, $80       ; SCSR: transmit data register empty
        .EQU    TE, $08         ; SCCR2: transmitter enable
        .EQU    PERIOD, 20000   ; 10 ms in E clock cycles
        .EQU    TICKS, 100      ; interrupts in a second
        .EQU    CR, $0D
        .EQU    LF, $0A

        .ORG    $0000           ; internal RAM
TICK:   .DS     1               ; interrupts left in this second
SECS:   .DS     2               ; seconds counted
FLAG:   .DS     1               ; bit 0: a second has passed
DIGITS: .DS     5               ; the count in decimal

        .ORG    $E000
START:  LDS     #$00FF
        LDX     #REGS
        LDAA    #$30            ; 9600 baud
        STAA    BAUD,X
        CLR     SCCR1,X         ; 8 data bits, 1 stop bit
        LDAA    #TE
        STAA    SCCR2,X
        LDAA    #TICKS
        STAA    <TICK
        LDD     #0
        STD     SECS
        CLR     FLAG
        LDY     #HELLO
        BSR     PUTS
        LDD     TCNT,X          ; the first compare one period from now
        ADDD    #PERIOD
        STD     TOC2,X
        LDAA    #OC2F
        STAA    TFLG1,X         ; writing a 1 clears the flag
        BSET    TMSK1,X,#OC2F   ; enable the interrupt
        CLI

WAIT:   BRCLR   FLAG,#1,WAIT    ; until a second has passed
        BCLR    FLAG,#1
        LDD     SECS
        BSR     DECIMAL
        LDY     #DIGITS
        LDAB    #5
SEND:   LDAA    0,Y
        BSR     PUTCH
        INY
        DECB
        BNE     SEND
        LDY     #UNIT
        BSR     PUTS
        BRA     WAIT

; DECIMAL: D as five ASCII digits at DIGITS, the most significant first.
DECIMAL: LDY    #DIGITS+5
DEC1:   LDX     #10
        IDIV                    ; X := D / 10, D := the remainder
        ADDB    #'0'
        DEY
        STAB    0,Y
        XGDX                    ; the quotient into D
        CPY     #DIGITS
        BNE     DEC1
        RTS

; PUTS: send the characters at Y up to a 0; Y is left at the 0.
PUTS:   LDAA    0,Y
        BEQ     PUTS1
        BSR     PUTCH
        INY
        BRA     PUTS
PUTS1:  RTS

; PUTCH: send the character in A; X is kept.
PUTCH:  PSHX
        LDX     #REGS
PUTCH1: BRCLR   SCSR,X,#TDRE,PUTCH1
        STAA    SCDR,X
        PULX
        RTS

; The output compare 2 interrupt: the next compare one period after this
; one, and a second after every TICKS of them.
TIMER:  LDX     #REGS
        LDD     TOC2,X
        ADDD    #PERIOD
        STD     TOC2,X
        LDAA    #OC2F
        STAA    TFLG1,X
        DEC     TICK
        BNE     TIMER1
        LDAA    #TICKS
        STAA    TICK
        LDD     SECS
        ADDD    #1
        STD     SECS
        BSET    FLAG,#1
TIMER1: RTI

HELLO:  .DB     "seconds since reset", CR, LF, 0
UNIT:   .DB     " s", CR, LF, 0

        .ORG    $FFE6
        .DW     TIMER           ; output compare 2
        .ORG    $FFFE
        .DW     START           ; reset
        .END    START
