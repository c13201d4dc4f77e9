 .INCLUDE "nothere.inc"  ; expect: error "cannot find file: nothere.inc" column 2
 .INCLUDE nothere.inc    ; expect: error "file name expected" column 2
 .INCLUDE "sub"          ; expect: error "cannot find file: sub" column 2
 .INCLUDE "prog.asm"     ; expect: error "file includes itself: prog.asm" column 2
 .INCLUDE "a.inc"
 .INCBIN "nothere.bin"   ; expect: error "cannot find file: nothere.bin" column 2
 .INCLUDE "d01.inc"
 NOP
