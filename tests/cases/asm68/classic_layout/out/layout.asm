* The classic layout: a label starts in column 1
; and a line whose first non-blank character is * or ; is a comment.
   * an indented star comment
START   LDAA    #1              load one
LOOP:   DECA                    the colon after a label is accepted
        BNE     LOOP            a comment after the operand
ALONE
        FCB     1, 2,3;glued
        FCB     4 ,5            the operand ends at the blank

        NOP     no operand: the rest is a comment
        RTS
