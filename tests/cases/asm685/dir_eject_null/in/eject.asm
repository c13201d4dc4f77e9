 .TITLE "Eject"
 NOP
L1: .EJECT
 NOP
 .EJECT 5
N: .NULL ignored 1,2
