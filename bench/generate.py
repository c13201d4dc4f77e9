#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Generates one large benchmark program, the same program in the syntax of
asm685/asm68 (native, or "motorola": the classic layout that
--syntax=motorola reads) or of a peer assembler (crasm for the 6800, dasm for
the 6805 via its 68705 processor and for the 6800 via its 6803 processor).

    generate.py --cpu 6805|6800 --syntax ours|motorola|crasm|dasm|stack --lines N [--dir DIR] > prog.asm

The program repeats a block of about 20 statements, most of them labelled
(generated code carries many labels): names spread over every first letter
and a long run of names that share the prefix "L0"; forward and backward
branches, memory references in several addressing modes, data
directives with strings, an equate per block, and (where the syntax has them)
two segments (only ours: crasm has none, and dasm's output formats
cannot go back from one segment to another, so the data stays inline). Every 1000 blocks the origin starts again, so that the program
stays inside the 64 KiB address space of the processors.

"stack" is the native program through the source stack: the main file
includes a file of definitions (PORT and a macro) and then the blocks, a
file of 1000 blocks at a time (written into DIR as PART0000.INC, ...), and
each block adds a macro call, a condition with an .ELSE part, a loop on a
local label and, every tenth block, a .REPT.
"""
import argparse
import sys

LETTERS = "ABCDEFGHIJKMNOPRSTUVWYZ"  # no L (the run), no Q (the equates), no X (a register)


def labelled(lines, i, s):
    """Gives most statements of block i a label: names spread over the first
    letters, and every third statement one of the run sharing "L0"."""
    colon = ":" if s == "ours" or s == "dasm" else ""
    out = []
    for k, line in enumerate(lines):
        if line.startswith("        ") and k % 4 != 3:
            name = run_label(i, k) if k % 3 == 0 else spread_label(i, k)
            line = f"{name}{colon}".ljust(8) + line[8:] if len(name) < 8 else f"{name}{colon} " + line.lstrip()
        out.append(line)
    return out


def spread_label(i, k):
    return f"{LETTERS[(i + k) % len(LETTERS)]}{i:05d}{k:02d}"


def run_label(i, k):
    return f"L0{i:05d}{k % 10}"


def immediate_char(s):
    return "65" if s == "dasm" else "'A'"  # dasm takes no character constant after #


def block_6805(i, s):
    """One block of 6805 statements in syntax s."""
    equ = f"Q{i:06d}"
    lines = [f"        .EQU    {equ}, {i % 200}" if s == "ours" else f"{equ}  equ     {i % 200}"]
    lines += labelled([
        f"        LDA     #{equ}",
        "        LDA     PORT",
        "        STA     $1234",
        "        LDA     5,X",
        "        ADD     300,X",
        "        STA     ,X" if s in ("crasm", "dasm") else "        STA     X",
        f"        BNE     {run_label(i, 9)}",
        "        INCA",
        f"        CMP     #{immediate_char(s)}",
        f"        BEQ     {spread_label(i, 1)}",
        f"        BRSET   3,PORT,{run_label(i, 9)}",
        "        BSET    1,PORT",
        "        JSR     SUBR",
    ], i, s)
    lines += data_lines(i, s, spread_label(i, 1))
    return lines


def block_6800(i, s):
    equ = f"Q{i:06d}"
    lines = [f"        .EQU    {equ}, {i % 200}" if s == "ours" else f"{equ}  equ     {i % 200}"]
    lines += labelled([
        f"        LDAA    #{equ}",
        "        LDAB    PORT",
        "        STAA    $1234",
        "        LDAA    5,X",
        "        ADDA    200,X",
        "        LDX     #$1234",
        f"        BNE     {run_label(i, 9)}",
        "        INCA",
        f"        CMPA    #{immediate_char(s)}",
        f"        BEQ     {spread_label(i, 1)}",
        "        CLR     $10",
        "        STX     $20",
        "        JSR     SUBR",
    ], i, s)
    lines += data_lines(i, s, spread_label(i, 1))
    return lines


def data_lines(i, s, spread):
    if s == "motorola":
        return [
            "        DATA",
            f"        FCC     /block/",
            f"        FCB     {i % 256},0",
            f"        FDB     {spread},$1234",
            "        .CODE",
        ]
    if s == "ours":
        return [
            "DATA",
            f"        .DB     \"block\",{i % 256},0",
            f"        .DW     {spread},$1234",
            "        .CODE",
        ]
    if s == "dasm":  # dasm's output formats refuse to go back from one segment to another
        return [
            f"        dc.b    \"block\",{i % 256},0",
            f"        dc.w    {spread},$1234",
        ]
    return [  # crasm: no segments, the data stays inline
        "        asc     \"block\"",
        f"        db      {i % 256},0",
        f"        dw      {spread},$1234",
    ]


def prologue(cpu, s):
    if s == "motorola":
        return [
            "        TTL     benchmark",
            "PORT    EQU     $10",
            "        .SEGMENT DATA, $8000",
            "        ORG     $0100",
            "SUBR    RTS",
        ]
    if s == "ours":
        return [
            "        .TITLE  \"benchmark\"",
            "PORT:   .CEQU   $10",
            "        .SEGMENT DATA, $8000",
            "        .ORG    $0100",
            "SUBR:   RTS",
        ]
    if s == "dasm":
        return [
            f"        processor {'68705' if cpu == '6805' else '6803'}",
            "PORT    equ     $10",
            "        org     $0100",
            "SUBR:   RTS",
        ]
    return [
        "        cpu     6800",
        "        output  scode",
        "PORT    equ     $10",
        "        * = $0100",
        "        code",
        "SUBR    RTS",
    ]


def restart_origin(s):
    if s == "motorola":
        return ["        ORG     $0100"]
    if s == "ours":
        return ["        .ORG    $0100"]
    if s == "dasm":
        return ["        rorg    $0100"]  # dasm refuses an origin that goes back
    return ["        * = $0100"]


def stack_extras(cpu, i):
    """What a block of the "stack" program adds to the native block."""
    load, decrement = ("LDA", "DECX") if cpu == "6805" else ("LDAA", "DECB")
    lines = [
        f"        PUTBYTE {i % 200}",
        f"        .IF     {i} & 1",
        "        INCA",
        "        .ELSE",
        "        NOP",
        "        .ENDIF",
        f"1$:     {decrement}",
        "        BNE     1$",
    ]
    if i % 10 == 0:
        lines += ["        .REPT   2", f"        {load}     #{i % 100}", "        .ENDR"]
    return lines


def stack_definitions(cpu):
    load, store = ("LDA", "STA") if cpu == "6805" else ("LDAA", "STAA")
    return [
        "PORT:   .CEQU   $10",
        "        .MACRO  PUTBYTE VALUE",
        f"        {load}     #\\VALUE",
        f"        {store}     PORT",
        "        .ENDM",
    ]


def write_stack_program(cpu, lines, folder):
    """The main file (returned) and the files it includes (written to folder)."""
    block = block_6805 if cpu == "6805" else block_6800
    main = ["        .TITLE  \"benchmark\"", "        .INCLUDE \"DEFS.INC\""] + prologue(cpu, "ours")[2:]
    files = {"DEFS.INC": stack_definitions(cpu)}
    i = 0
    total = len(main)
    while total < lines:
        if i % 1000 == 0:
            name = f"PART{i // 1000:04d}.INC"
            files[name] = []
            if i:
                main += restart_origin("ours")
            main.append(f"        .INCLUDE \"{name}\"")
            total += 2
        part = block(i, "ours") + stack_extras(cpu, i)
        files[name] += part
        total += len(part)
        i += 1
    main.append("        .END    SUBR")
    for name, text in files.items():
        with open(f"{folder}/{name}", "w") as out:
            out.write("\n".join(text) + "\n")
    return main


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpu", choices=["6805", "6800"], required=True)
    parser.add_argument("--syntax", choices=["ours", "motorola", "crasm", "dasm", "stack"], required=True)
    parser.add_argument("--lines", type=int, required=True)
    parser.add_argument("--dir", default=".", help="stack: where the included files go")
    args = parser.parse_args()
    if args.cpu == "6805" and args.syntax == "crasm":
        sys.exit("crasm has no 6805")
    if args.syntax == "stack":
        sys.stdout.write("\n".join(write_stack_program(args.cpu, args.lines, args.dir)) + "\n")
        return
    block = block_6805 if args.cpu == "6805" else block_6800
    out = prologue(args.cpu, args.syntax)
    i = 0
    while len(out) < args.lines:
        if i and i % 1000 == 0:
            out += restart_origin(args.syntax)
        out += block(i, args.syntax)
        i += 1
    end = {"ours": "        .END    SUBR", "motorola": "        END     SUBR", "dasm": "        end"}.get(args.syntax, "")
    if end:
        out.append(end)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
