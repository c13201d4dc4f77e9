* Numbers: $ and an H suffix hexadecimal, % binary, @ octal, else decimal
        FCB     $1F,1FH,0ffh,%1010,@17,017,'A,'B',' '
* The precedence of C, comparisons (unsigned) and logical operators
        FCB     2+3*4,6&3+1,1<<2+1,2|4^6,7-2-1,100%7,-1&$FF,~$F0&$FF
        FCB     3>2,5=5,5<>5,$8000>1,2<=2,3>=4,1<2&&2<3,!5||0
        FDB     HI($1234),LO($1234),HI(LATER)*256+LO(LATER)
* Digits outside the base
        FCB     %12,@9,12AB,$
LATER   EQU     $ABCD
