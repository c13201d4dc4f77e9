 .IF 1
 .DB 1
 .ELSE
 .DB 2
 .ENDIF
 .IF 0
 .DB 3
SKIP: .DB 300, "unterminated
 .ELSEIF 2-2
 .DB 4
 .ELSEIF 1
 .DB 5
 .ELSEIF 1
 .DB 6
 .ELSE
 .DB 7
 .ENDIF
 .IFDEF DEBUG
 .DB 8
 .ENDIF
 .IFNDEF DEBUG
 .DB 9
 .ENDIF
DEF: .IFDEF DEF
 .DB 10
 .ENDIF
 .IF 0
 .IF 1
 .DB 11
 .ELSE
 .DB 12
 .ENDIF
 .ELSE
 .IF 1
 .IF 0
 .ELSE
 .DB 13
 .ENDIF
 .ENDIF
 .ENDIF
