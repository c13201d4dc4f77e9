; SPDX-License-Identifier: MIT
; examples/hc11tick.asm in the syntax of GNU as for the 68HC11, for
; tests/peers/check_hc11tick.sh: the same instructions in the same forms
; (*addr where asm68 chooses the direct form), code linked at $E000 and the
; two vectors in sections of their own.
REGS = 0x1000
TCNT = 0x0E
TOC2 = 0x18
TMSK1 = 0x22
TFLG1 = 0x23
BAUD = 0x2B
SCCR1 = 0x2C
SCCR2 = 0x2D
SCSR = 0x2E
SCDR = 0x2F
OC2F = 0x40
TDRE = 0x80
TE = 0x08
PERIOD = 20000
TICKS = 100
CR = 0x0D
LF = 0x0A
; internal RAM
TICK = 0x0000
SECS = 0x0001
FLAG = 0x0003
DIGITS = 0x0004

	.text
	.globl	START
START:	lds	#0x00FF
	ldx	#REGS
	ldaa	#0x30
	staa	BAUD,x
	clr	SCCR1,x
	ldaa	#TE
	staa	SCCR2,x
	ldaa	#TICKS
	staa	*TICK
	ldd	#0
	std	*SECS
	clr	FLAG
	ldy	#HELLO
	bsr	PUTS
	ldd	TCNT,x
	addd	#PERIOD
	std	TOC2,x
	ldaa	#OC2F
	staa	TFLG1,x
	bset	TMSK1,x #OC2F
	cli

WAIT:	brclr	*FLAG #1 WAIT
	bclr	*FLAG #1
	ldd	*SECS
	bsr	DECIMAL
	ldy	#DIGITS
	ldab	#5
SEND:	ldaa	0,y
	bsr	PUTCH
	iny
	decb
	bne	SEND
	ldy	#UNIT
	bsr	PUTS
	bra	WAIT

DECIMAL: ldy	#DIGITS+5
DEC1:	ldx	#10
	idiv
	addb	#0x30
	dey
	stab	0,y
	xgdx
	cpy	#DIGITS
	bne	DEC1
	rts

PUTS:	ldaa	0,y
	beq	PUTS1
	bsr	PUTCH
	iny
	bra	PUTS
PUTS1:	rts

PUTCH:	pshx
	ldx	#REGS
PUTCH1:	brclr	SCSR,x #TDRE PUTCH1
	staa	SCDR,x
	pulx
	rts

TIMER:	ldx	#REGS
	ldd	TOC2,x
	addd	#PERIOD
	std	TOC2,x
	ldaa	#OC2F
	staa	TFLG1,x
	dec	TICK
	bne	TIMER1
	ldaa	#TICKS
	staa	*TICK
	ldd	*SECS
	addd	#1
	std	*SECS
	bset	*FLAG #1
TIMER1:	rti

HELLO:	.ascii	"seconds since reset"
	.byte	CR, LF, 0
UNIT:	.ascii	" s"
	.byte	CR, LF, 0

	.section .vector_oc2, "a"
	.word	TIMER
	.section .vector_reset, "a"
	.word	START
