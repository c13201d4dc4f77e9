CODE.SEG DATA.SEG: segf.asm
