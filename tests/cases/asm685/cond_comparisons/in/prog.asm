 .EQU A, 3
 .IF A = 3 && !(A < 2)
 .DB 1
 .ENDIF
 .IF A <> 3 || A == 4
 .DB 2
 .ELSEIF A >= 3
 .DB 3
 .ENDIF
 .IF $FFFF > 1
 .DB 4
 .ENDIF
 .DB 1<<2, 8>>1
