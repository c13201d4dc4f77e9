        NAM     MINIMON
        TTL     MINIMON - a small 6800 serial monitor
        OPT     L
*
* MINIMON: a small serial monitor for a 6800 board with an MC6850 ACIA,
* written as such programs were written: labels in column 1 without a
* colon, comment lines starting with a star, comments after the operand
* without a semicolon, the accumulator as a field of its own.
*
* Commands: M AAAA shows a byte, D AAAA dumps 16 bytes, G AAAA jumps.
*
ACIACS  EQU     $8008           ACIA control and status
ACIADA  EQU     ACIACS+1        ACIA data
RDRF    EQU     %00000001       receive data register full
TDRE    EQU     %00000010       transmit data register empty
CR      EQU     $0D
LF      EQU     0AH
BS      EQU     @10             backspace, in octal
DEL     EQU     127
PROMPT  EQU     '>
STACKTOP EQU    $007F
BUFSIZE SET     8
BUFSIZE SET     BUFSIZE*2       SET may give a name a new value
PERLINE EQU     16
        SPC     1
*
* Page zero: RMB reserves the bytes and writes none.
*
        ORG     $0000
CommandBuffer RMB BUFSIZE
BufferPointer RMB 2
ADDRESS RMB     2
COUNT   RMB     1
ECHO    RMB     1
        PAGE
*
* Start-up: stack, ACIA, then the command loop.
*
        ORG     $E000
RESET   LDS     #STACKTOP
        LDA A   #$03            master reset of the ACIA
        STA A   ACIACS
        LDAA    #%00010101      8 bits, no parity, 1 stop, clock / 16
        STAA    ACIACS
        CLR     ECHO            CLR has no direct form: extended
        COM     ECHO
        LDX     #BANNER
        JSR     PUTSTRING
MAINLOOP LDX    #PROMPTTEXT
        BSR     PutStringNear   a forward branch
        BSR     GETLINE
        LDX     #CommandBuffer
        LDA A   X               X alone is 0,X
        CMP A   #'M'
        BEQ     MEMORYCMD
        CMPA    #'D
        BEQ     DUMPCMD
        CMP A   #'G'
        BNE     MAINLOOP
*
* G AAAA: jump to the address.
*
GOCMD   BSR     GETADDRESS
        LDX     ADDRESS
        JMP     X               X alone is 0,X here too
*
* M AAAA: show one byte.
*
MEMORYCMD BSR   GETADDRESS
        LDX     ADDRESS
        LDA A   0,X
        JSR     PUTHEX
        BRA     MAINLOOP
*
* D AAAA: show PERLINE bytes.
*
DUMPCMD BSR     GETADDRESS
        LDX     ADDRESS
        LDA B   #PERLINE
DUMPNEXT LDA A  X
        JSR     PUTHEX
        LDAA    #' '
        JSR     PUTCHAR
        INX
        DEC B
        BNE     DUMPNEXT
        BRA     MAINLOOP
*
* PutStringNear: print the text at X up to its zero byte.
*
PutStringNear JMP PUTSTRING
*
* GETLINE: read a line into CommandBuffer, with backspace.
*
GETLINE LDX     #CommandBuffer
GETCHAR1 JSR    GETCHAR
        CMP A   #CR
        BEQ     GETLINE9
        CMP A   #BS
        BNE     GETLINE2
        CPX     #CommandBuffer
        BEQ     GETCHAR1        nothing to take back
        DEX
        BRA     GETCHAR1
GETLINE2 STA A  X
        INX
        CPX     #CommandBuffer+BUFSIZE
        BNE     GETCHAR1
GETLINE9 CLR A
        STA A   X
        RTS     the line is read
*
* GETADDRESS: four hex digits from CommandBuffer+2 into ADDRESS.
*
GETADDRESS LDX  #CommandBuffer+2
        BSR     GETBYTE
        STA A   ADDRESS
        BSR     GETBYTE
        STA A   ADDRESS+1
        RTS
GETBYTE BSR     GETNIBBLE
        ASL A
        ASL A
        ASL A
        ASL A
        TAB
        BSR     GETNIBBLE
        ABA
        RTS
GETNIBBLE LDA A X
        INX
        SUB A   #'0'
        CMP A   #9
        BLS     GETNIBBLE9
        SUB A   #'A'-'0'-10     letters A to F
GETNIBBLE9 AND A #$0F
        RTS
*
* Character input and output through the ACIA.
*
GETCHAR LDA A   ACIACS
        ASR A
        BCC     GETCHAR
        LDA A   ACIADA
        TST     ECHO
        BEQ     GETCHAR9
        PSH A
        BSR     PUTCHAR
        PUL A
GETCHAR9 RTS
PUTCHAR PSH B
PUTCHAR1 LDA B  ACIACS
        BIT B   #TDRE
        BEQ     PUTCHAR1
        STA A   ACIADA
        PUL B
        RTS
PUTHEX  PSH A
        LSR A
        LSR A
        LSR A
        LSR A
        BSR     PUTDIGIT
        PUL A
PUTDIGIT AND A  #$0F
        ADD A   #'0'
        CMP A   #'9'
        BLS     PUTCHAR
        ADD A   #'A'-'9'-1
        BRA     PUTCHAR
PUTSTRING LDA A X
        BEQ     PUTSTRING9
        BSR     PUTCHAR
        INX
        BRA     PUTSTRING
PUTSTRING9 RTS
*
* Texts: FCC with delimiters of choice, the old count form, FCB items.
*
BANNER  FCB     CR,LF
        FCC     /MINIMON 1.0/
        FCC     " (C) 1978"
* The count form takes that many characters, and blanks when the line
* is shorter: "MOTOROLA" and "6800  ".
        FCC     8,MOTOROLA      the rest of the line is a comment
        FCC     6,6800
        FCB     CR, LF, 0       blanks after the commas
PROMPTTEXT FCB  CR,LF,PROMPT,0;a comment glued to the operand
PATH    FCC     'C:\MON\'       no escapes: the backslash is a character
        FCB     0
*
* Names are not reserved: mnemonics may be labels and symbols.
*
COMA    COM A
NEG     NEG B
SWI     SWI
TST     TST     COUNT
        RTS
*
* Long names keep 32 significant characters.
*
ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 EQU $1234
ABCDEFGHIJKLMNOPQRSTUVWXYZ01234 EQU $5678
        FDB     ABCDEFGHIJKLMNOPQRSTUVWXYZ012345
        FDB     ABCDEFGHIJKLMNOPQRSTUVWXYZ01234
*
* Numbers and expressions, with the precedence of C.
*
NUMBERS FCB     $1F,1FH,0FFh,%1010,@17,017,'A,'B'
        FCB     2+3*4,(2+3)*4,6&3+1,1<<2+1,2|4^6,7-2-1
        FCB     100/7,100%7,~$F0&$FF,-1&$FF,$FF>>4,NUMBERS-NUMBERS
        FCB     3>2,2>3,5=5,5<>5,$8000>1,2<=2,3>=4
        FCB     1&&0,1||0,!0,!5,1<2&&2<3
        FCB     HI($1234),LO($1234),HI(RESET),LO(RESET)
        FDB     *,*+2
        ZMB     2
        BSZ     2
        FILL    $55,3
        FDB     COMA,NEG,SWI,TST
*
* Interrupt vectors.
*
IRQHANDLER RTI
NMIHANDLER RTI
SWIHANDLER RTI
        ORG     $FFF8
        FDB     IRQHANDLER,SWIHANDLER,NMIHANDLER,RESET
        END     RESET
