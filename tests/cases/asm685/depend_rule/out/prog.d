PROG.OBJ: prog.asm inc/defs.inc inc/more.inc my\ font.bin
