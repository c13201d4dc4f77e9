* The classic directives of data and location.
        ORG     $0100
COUNT   EQU     3
STEP    SET     1
STEP    SET     STEP+1          SET gives the name a new value
BYTES   FCB     1,COUNT,"AB",'C
WORDS   FDB     $1234,BYTES
TEXT1   FCC     /slash;ed/      any delimiter that is no digit
TEXT2   FCC     "it's"
TEXT3   FCC     5,ABCDEFG       the count form: the rest is a comment
TEXT4   FCC     4,XY
BUFFER  RMB     COUNT           reserves without writing
ZEROS   BSZ     2
MORE    ZMB     1
FILLED  FILL    $E5,STEP
        FCB     STEP
START   END     START
        NOP     never assembled
