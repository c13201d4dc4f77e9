" SPDX-License-Identifier: MIT
" Takes *.asm files for asm685/asm68 sources, over Vim's own guess for
" assembler files. To keep Vim's guess: let g:asm68_no_detect = 1 (in the
" vimrc, before :filetype on), and set the type where wanted with
" ":set filetype=asm68" or a modeline "; vim: filetype=asm68".
autocmd BufNewFile,BufRead *.asm,*.ASM if !get(g:, 'asm68_no_detect', 0) | set filetype=asm68 | endif
