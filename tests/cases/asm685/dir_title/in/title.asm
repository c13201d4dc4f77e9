 .TITLE "first"
 NOP
 .TITLE 5
 NOP
 .TITLE "Last title"
 NOP
