        NAM     KEYPAD
        TTL     KEYPAD - a 4x4 keypad and a seven-segment digit on a 6805
        OPT     L               listing on
*
* KEYPAD: scans a 4x4 keypad on port B (rows out on bits 0-3, columns
* in on bits 4-7) and shows the last key on a seven-segment digit on
* port A. Written in the classic layout: labels in column 1, star
* comment lines, comments after the operand without a semicolon.
*
PORTA   EQU     $00             seven-segment digit, active high
PORTB   EQU     $01             keypad
PORTC   EQU     $02
DDRA    EQU     $04
DDRB    EQU     $05
TDR     EQU     $08             timer data
TCR     EQU     $09             timer control
TIMERIRQ EQU    7               TCR bit: timer interrupt request
ROWS    EQU     4
COLUMNMASK EQU  %11110000
DEBOUNCE SET    20
DEBOUNCE SET    DEBOUNCE+5      a SET name may take a new value
        SPC     2
*
* RAM: RMB reserves the bytes and writes none.
*
        ORG     $0010
ROW     RMB     1
KEY     RMB     1
LASTKEY RMB     1
COUNTER RMB     1
KeyScanCodeOfThePreviousPass RMB 1
KeyScanCodeOfThePreviousPas2 RMB 1
*
* A table in page zero: its known address takes the 8-bit forms.
*
        ORG     $0080
SEGMENTS FCB    $3F,$06,$5B,$4F digits 0-3
        FCB     $66, $6D, $7D, $07 digits 4-7, blanks after the commas
        FCB     $7F,$6F,$77,$7C;8-B, a comment glued to the operand
        FCB     $39,$5E,$79,$71 C-F
        PAGE
*
* Start-up.
*
        ORG     $0100
RESET   RSP
        LDA     #$FF
        STA     DDRA            all outputs
        LDA     #%00001111
        STA     DDRB            rows out, columns in
        CLR     LASTKEY
        CLR     PORTA
        BSET    TIMERIRQ,TCR
        BCLR    TIMERIRQ,TCR
*
* Main loop: scan, debounce, show.
*
MAIN    BSR     SCAN
        CMP     LASTKEY
        BEQ     MAIN            the same key: nothing to do
        STA     KEY
        LDA     #DEBOUNCE
        STA     COUNTER
WAIT    BRCLR   TIMERIRQ,TCR,WAIT wait for the timer
        BCLR    TIMERIRQ,TCR
        DEC     COUNTER
        BNE     WAIT
        BSR     SCAN
        CMP     KEY
        BNE     MAIN            it bounced
        STA     LASTKEY
        CMP     #$FF
        BEQ     MAIN
        TAX
        LDA     SEGMENTS,X      the table is in page zero: 8-bit offset
        STA     PORTA
        BRA     MAIN
*
* SCAN: A := the key pressed (0-15), or $FF when none is.
*
SCAN    LDA     #%11111110      row 0 low
        STA     PORTB
        CLR     ROW
SCANROW BRCLR   4,PORTB,COLUMN0
        BRCLR   5,PORTB,COLUMN1
        BRCLR   6,PORTB,COLUMN2
        BRCLR   7,PORTB,COLUMN3
        INC     ROW
        LDA     ROW
        CMP     #ROWS
        BEQ     NOKEY
        SEC
        ROL     PORTB           the next row low
        BRA     SCANROW
NOKEY   LDA     #$FF
        RTS
COLUMN0 CLRX
        BRA     FOUND
COLUMN1 LDX     #1
        BRA     FOUND
COLUMN2 LDX     #2
        BRA     FOUND
COLUMN3 LDX     #3
FOUND   LDA     ROW
        ASLA                    ASLA is LSLA
        ASLA
        STX     KEY
        ADD     KEY
        RTS
*
* Table lookups through X: X alone and ,X are both 0,X.
*
LOOKUP  TAX
        LDA     X
        ADD     ,X
        STA     X
        ASL     X               ASL is LSL
        ASLX
        JMP     X
DISPATCH LDX    #2
        MUL                     MUL is MULT
        JMP     JUMPTABLE,X     the table lies above page zero: 16-bit offset
*
* Mnemonics are not reserved: these labels are instructions too.
*
NEG     NEG     KEY
COMA    COMA
SWI     SWI
TST     TST     ROW
        BRSET   0,PORTC,TST
        RTS
*
* Data: numbers, C precedence, comparisons, HI and LO.
*
NUMBERS FCB     $1F,1FH,0FFh,%1010,@17,017,'A,'B'
        FCB     2+3*4,(2+3)*4,6&3+1,1<<2+1,2|4^6,7-2-1
        FCB     100/7,100%7,~$F0&$FF,-1&$FF,$FF>>4,NUMBERS-NUMBERS
        FCB     3>2,2>3,5=5,5<>5,$8000>1,2<=2,3>=4
        FCB     1&&0,1||0,!0,!5,1<2&&2<3
        FCB     HI($1234),LO($1234),HI(RESET),LO(RESET)
        FDB     KeyScanCodeOfThePreviousPass,KeyScanCodeOfThePreviousPas2
        FDB     *,*+2
JUMPTABLE FDB   MAIN,SCAN,LOOKUP
TEXT    FCC     /KEYPAD/
        FCC     "V1"
        FCC     4,OK
        FCB     0
        BSZ     2
        ZMB     1
        FILL    $AA,2
        FDB     NEG,COMA,SWI,TST
*
* Vectors of the 68705: timer, external interrupt, SWI, reset.
*
        ORG     $07F8
        FDB     RESET,RESET,SWI,RESET
        END     RESET
