 .ORG $100
ALL: .INCBIN "data.bin"
 .INCBIN "data.bin",10
 .INCBIN "data.bin",2,3
 .INCBIN "data.bin",12
 .INCBIN "data.bin",13
 .INCBIN "data.bin",10,3
 .INCBIN "data.bin",FWD
FWD: .DB $FF
