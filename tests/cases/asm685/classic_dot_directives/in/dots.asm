* The dot-directives keep their meaning in the classic syntax.
        .TITLE  "dots"
        .SEGMENT Variables,$0040
        .SET    COUNT,2
        NOP
        .PAGE                   the next multiple of 256
HERE    .DW     $1234,COUNT
        Variables
VAR     .DS     2
        FCB     1
        .CODE
        PAGE                    a new listing page
        NOP
        .END
