* Mnemonics, directives and operator words are names outside the opcode field.
COMA    COMA
NEG     NEG     TST
TST     TST     NEG
SWI     SWI
AND     AND     #NOT
NOT     EQU     $0F
FCB     FCB     COMA,NEG,TST,SWI,AND,FCB
HI      FCB     HI,HI(HI),LO
LO      EQU     $1234
X       EQU     5
        LDA     #X
        LDA     X
