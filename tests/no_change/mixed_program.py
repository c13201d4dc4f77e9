#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a long program of the native dialect that reaches the corners the
benchmark program does not: every line end (CR LF, LF, CR, two LF, FF),
tabs, comments with control characters and bytes above 127, strings that run
over line ends, data lists that continue over several listing lines, lines
longer than a source block, the listing switched off and on, page ejects,
diagnostics of many kinds, forward and undefined names, every number form
and operator, segments, storage and origins.

    mixed_program.py --cpu 6805|6800 --lines N [--seed S] [--syntax native|classic] > prog.asm

The choices come from a generator seeded with S (14 unless given), so that a
seed and a line count always give the same bytes. --syntax classic writes the
same kind of mix in the classic layout that --syntax=motorola reads.
"""
import argparse
import random
import sys

LINE_ENDS = [b"\r\n"] * 12 + [b"\n"] * 5 + [b"\r", b"\n\n", b"\x0c"]

OPERATIONS = {
    "6805": {
        "memory": ["LDA", "ADD", "SUB", "AND", "ORA", "EOR", "CMP", "CPX", "LDX", "ADC", "SBC", "BIT"],
        "store": ["STA", "STX", "JSR", "JMP"],
        "modify": ["NEG", "COM", "INC", "DEC", "CLR", "TST", "LSL", "ROR"],
        "inherent": ["INCA", "DECA", "CLRA", "NOP", "TAX", "TXA", "LSLA", "ROLX", "RTS", "CLC", "SEI"],
        "branch": ["BRA", "BNE", "BEQ", "BCC", "BCS", "BPL", "BMI", "BHI", "BLS", "BSR"],
        "index": ["X", "X1", "X2"],
    },
    "6800": {
        "memory": ["LDAA", "LDAB", "ADDA", "ADDB", "SUBA", "CMPA", "ANDB", "ORAA", "EORB", "BITA", "CPX", "LDX"],
        "store": ["STAA", "STAB", "STX", "JSR", "JMP"],
        "modify": ["NEG", "COM", "INC", "DEC", "CLR", "TST", "ASL", "ROR"],
        "inherent": ["INCA", "DECB", "CLRA", "NOP", "TAB", "TBA", "INX", "DEX", "RTS", "CLC", "SEI", "ABA"],
        "branch": ["BRA", "BNE", "BEQ", "BCC", "BCS", "BPL", "BMI", "BHI", "BLS", "BSR"],
        "index": ["X"],
    },
}


class Program:
    def __init__(self, cpu, rng):
        self.cpu = cpu
        self.ops = OPERATIONS[cpu]
        self.rng = rng
        self.defined = ["START"]  # labels defined so far
        self.serial = 0
        self.lines = []

    def name(self):
        """A new label: mostly upper case, some lower case, some longer than eight."""
        self.serial += 1
        r = self.rng.random()
        base = f"{self.rng.choice('ABCDEFGHJKMNPRSTUVWYZ_.')}{self.serial:06d}"
        if r < 0.1:
            return base.lower()
        if r < 0.15:
            return base + "LONGER"
        return base

    def number(self):
        v = self.rng.randrange(0, 256)
        return self.rng.choice([str(v), f"${v:02X}", f"0{v:o}" if v else "0", f"{v:b}B", f"0{v:X}H",
                                f"0x{v:x}", f"H'{v:X}", f"'{chr(65 + v % 26)}'", f"{v}D", f"{v:o}Q"])

    def operand(self, depth=0):
        r = self.rng.random()
        if r < 0.3:
            term = self.number()
        elif r < 0.6:
            term = self.rng.choice(self.defined[-50:])
        elif r < 0.7:
            term = f"F{self.serial + self.rng.randrange(1, 40):06d}"  # forward, maybe never defined
        elif r < 0.75:
            term = "*"
        else:
            term = f"U{self.rng.randrange(0, 99):02d}"  # never defined
        if depth < 2 and self.rng.random() < 0.3:
            op = self.rng.choice(["+", "-", "*", "/", "&", "|", "^", "<<", ">>", " AND ", " MOD ", " SHR "])
            term = f"{term}{op}{self.operand(depth + 1)}"
            if self.rng.random() < 0.3:
                term = f"({term})"
        if self.rng.random() < 0.05:
            term = "-" + term
        return term

    def statement(self):
        """One statement: its text, without the line end."""
        rng = self.rng
        r = rng.random()
        ops = self.ops
        if r < 0.25:
            op = rng.choice(ops["memory"])
            mode = rng.random()
            if mode < 0.3:
                operand = f"#{self.operand()}"
            elif mode < 0.5:
                operand = f"{self.operand()},{rng.choice(ops['index'])}"
            elif mode < 0.6:
                operand = f"<{self.operand()}"
            elif mode < 0.65:
                operand = f">{self.operand()}"
            else:
                operand = self.operand()
            text = f"{op}\t{operand}"
        elif r < 0.33:
            text = f"{rng.choice(ops['store'])}     {self.operand()}"
        elif r < 0.4:
            text = f"{rng.choice(ops['modify'])}  {self.number()}"
        elif r < 0.5:
            text = rng.choice(ops["inherent"])
        elif r < 0.58:
            target = rng.choice(self.defined[-8:]) if rng.random() < 0.6 else f"F{self.serial + rng.randrange(1, 6):06d}"
            text = f"{rng.choice(ops['branch'])}     {target}"
        elif r < 0.66:
            items = [self.operand() if rng.random() < 0.7 else f"\"{self.string_text()}\"" for _ in range(rng.randrange(1, 30))]
            text = ".DB     " + ",".join(items)
        elif r < 0.7:
            text = f"{rng.choice(['.DW', '.DRW'])}     " + ", ".join(self.operand() for _ in range(rng.randrange(1, 12)))
        elif r < 0.73:
            text = f".EQU    Q{self.serial:06d}, {self.operand()}"
        elif r < 0.75:
            text = f".SET    S{rng.randrange(0, 5)}, {self.operand()}"
        elif r < 0.77:
            text = f"{rng.choice(['.DS', '.RS'])}     {rng.randrange(0, 40)}"
        elif r < 0.78:
            text = f".ORG    ${rng.randrange(0x100, 0xF000):04X}"
        elif r < 0.79:
            text = rng.choice(["DATA", ".CODE", "TABLES"])
        elif r < 0.795:
            text = rng.choice([".EJECT", ".PAGE", ".NULL anything at all"])
        elif r < 0.80:
            text = rng.choice([".COMMAND -L", ".COMMAND +L"])
        elif r < 0.81:
            text = rng.choice(["FOO LDA #1", "LDA", "BADOP   3", ".DB 300, -200", "LDA #", "BRA *+400", ".EQU"])
        elif r < 0.82:
            text = f".DB     \"{self.string_text()}" + "\nstring goes on\n over two more lines\""
        elif r < 0.83:
            text = "; " + "long comment " * rng.randrange(700, 1400)
        else:
            text = ""
        return text

    def string_text(self):
        return self.rng.choice(["Hi", "A\\tB", "\\x41\\101\\\\", "", "quote\\\"d", "x" * self.rng.randrange(1, 40)])

    def comment(self):
        r = self.rng.random()
        if r < 0.7:
            return ""
        if r < 0.9:
            return "\t; a comment"
        return " ; bytes \x01\x7f\xe9\xfc and a tab\tin it"

    def line(self):
        rng = self.rng
        labels = ""
        for _ in range(rng.choice([0, 0, 1, 1, 1, 2, 5])):
            name = self.name()
            self.defined.append(name)
            labels += f"{name}: "
        if rng.random() < 0.02:
            labels += f"F{self.serial + 1:06d}: "  # a forward name gets defined
        indent = rng.choice(["", "  ", "\t", "        "])
        text = self.statement()
        if not text:
            return (labels + self.comment()).encode("latin-1")
        return f"{labels:<10}{indent}{text}{self.comment()}".encode("latin-1")


class ClassicProgram(Program):
    """The same mix in the classic layout: labels in column 1 of up to 40
    characters in either case, comment lines, directives without a dot, C
    operators and the classic number forms."""

    def name(self):
        self.serial += 1
        rng = self.rng
        base = f"{rng.choice('ABCDEFGHJKMNPRSTUVWYZ_.abcdxyz')}{self.serial:06d}"
        r = rng.random()
        if r < 0.1:
            return base + rng.choice(["_Long_Name", "$dollar", ".dot", "ThisNameGoesOnAndOnPastThirtyTwoChars"])
        if r < 0.2:
            return rng.choice(["COMA", "NEG", "AND", "Or", "fcb", "End"]) + f"{self.serial}"
        return base

    def number(self):
        v = self.rng.randrange(0, 256)
        return self.rng.choice([str(v), f"${v:02X}", f"%{v:b}", f"@{v:o}", f"0{v:X}H", f"'{chr(65 + v % 26)}",
                                f"'{chr(65 + v % 26)}'", f"0{v}", "$", "%", "12A"])

    def operand(self, depth=0):
        term = super().operand(depth + 2)
        if depth < 1 and self.rng.random() < 0.4:
            op = self.rng.choice(["+", "-", "*", "/", "%", "<<", ">>", "<", "<=", ">", ">=", "=", "==", "<>", "!=",
                                  "&", "^", "|", "&&", "||"])
            term = f"{term}{op}{self.operand(depth + 1)}"
        r = self.rng.random()
        if r < 0.05:
            term = f"HI({term})"
        elif r < 0.1:
            term = f"LO({term})"
        elif r < 0.13:
            term = f"!{term}"
        return term

    def statement(self):
        rng = self.rng
        r = rng.random()
        if r < 0.55:
            text = super().statement()
            if text.startswith(".") or text.startswith(";") or not text:
                return text.replace("\t", " ").replace(", ", ",") if not text.startswith(".DB") else \
                    "FCB     " + text[8:].replace(", ", ",")
            op, _, operand = text.replace("\t", " ").partition(" ")
            return f"{op:<8}{operand.strip().replace(', ', ',')}"
        if r < 0.6:
            return f"FCB     {','.join(self.operand() for _ in range(rng.randrange(1, 20)))}"
        if r < 0.63:
            return f"FDB     {','.join(self.operand() for _ in range(rng.randrange(1, 9)))}"
        if r < 0.66:
            return rng.choice(["FCC     /text;with/", "FCC     \"quoted\"", "FCC     4,OK", "FCC     3,longer text",
                               "FCC     /unclosed"])
        if r < 0.68:
            return f"{rng.choice(['RMB', 'BSZ', 'ZMB'])}     {rng.randrange(0, 20)}"
        if r < 0.69:
            return f"FILL    {self.number()},{rng.randrange(0, 12)}"
        if r < 0.7:
            return rng.choice(["OPT     NOL", "OPT     L", "OPT     LIST,CRE", "SPC     2", "PAGE", "SPC"])
        if r < 0.72:
            return rng.choice(["EQU     5", "SET     6"])  # without a label: warning 61
        if self.cpu == "6800" and r < 0.76:
            return rng.choice(["LDA A   #1", "STA B   X", "PSH A", "CLR B", "JMP     X", "LDA     #2", "ADD B   $10"])
        return rng.choice(["NOP", "RTS     done", "INCA", "DECA    the comment"])

    def line(self):
        rng = self.rng
        r = rng.random()
        if r < 0.05:
            return rng.choice([b"* a comment line", b"; another", b"   * indented comment", b""])
        label = ""
        if r < 0.6:
            label = self.name()
            self.defined.append(label)
        text = self.statement()
        if label and rng.random() < 0.2:
            text = rng.choice(["EQU     " + self.operand(), "SET     " + self.operand()])
        if r > 0.97:
            return f"{label}".encode("latin-1")  # a label alone
        comment = rng.choice(["", "", "", "  a comment", "\tsays why", " ; with a semicolon"])
        sep = rng.choice([" ", "\t", "  "])
        return f"{label}{sep}{text}{comment}".encode("latin-1")


PROGRAMS = {"native": Program, "classic": ClassicProgram}


def generate(cpu, lines, seed, syntax="native"):
    rng = random.Random(seed)
    program = PROGRAMS[syntax](cpu, rng)
    colon = b":" if syntax == "native" else b" "
    out = [b"        .TITLE  \"mixed\"", b"        .SEGMENT DATA, $8000", b"        .SEGMENT TABLES, $C000",
           b"        .ORG    $0100", b"START" + colon + b"  NOP"]
    ends = [b"\r\n"] * len(out)
    while len(out) < lines:
        out.append(program.line())
        ends.append(rng.choice(LINE_ENDS))
    out.append(b"        .END    START")
    ends.append(b"\r\n")
    body = b"".join(text + end for text, end in zip(out, ends))
    return body + b"not read: after the end\r\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpu", choices=["6805", "6800"], required=True)
    parser.add_argument("--lines", type=int, required=True)
    parser.add_argument("--seed", type=int, default=14)
    parser.add_argument("--syntax", choices=list(PROGRAMS), default="native")
    args = parser.parse_args()
    sys.stdout.buffer.write(generate(args.cpu, args.lines, args.seed, args.syntax))


if __name__ == "__main__":
    main()
