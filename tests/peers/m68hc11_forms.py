#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The 6801/6803 and 68HC11 instructions of asm68 in every form, with the
bytes that two peer assemblers give for them.

    tests/peers/m68hc11_forms.py regenerate
        Writes tests/unit/data/m68hc11_forms.txt from GNU as for the 68HC11
        (m68hc11-as, package binutils-m68hc1x) and dasm; both must be
        installed and must agree byte for byte.
    tests/peers/m68hc11_forms.py check [ASM68]
        Assembles the same programs with the installed peers and compares
        their bytes with the committed file; with the path of an asm68
        program, assembles them with it too and compares its object file.
        A peer that is not installed is skipped with a message.

Each form is written once in asm68's syntax and translated here into the
peers' syntax: GNU as writes hex as 0x.., a direct address as *addr, and the
bit instructions with blanks between their operands; dasm forces the direct
and the extended form with the suffixes .b and .w. GNU as runs with
--short-branches and --strict-direct-mode so that it keeps every form as
written (no long branches, no silent change of a direct address into an
extended one), and its object file is checked with m68hc11-objdump: every
line must be one instruction, with no relocation left but the linker's
relaxation marks.

The programs are assembled at origin 0. The symbols FB ($5A) and FW ($ABCD)
are defined at the end, so every use of them is a forward reference: asm68
then takes the extended form unless < is written, and that is what the
translation asks of the peers.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(ROOT, "tests", "unit", "data", "m68hc11_forms.txt")

FORWARD = {"FB": 0x5A, "FW": 0xABCD}
GAS = "m68hc11-as"
GAS_OPTIONS = ["-m68hc11", "--short-branches", "--strict-direct-mode"]

# Operand forms in asm68's syntax.
WORD_IMMEDIATE = ["#$1234", "#$12", "#FW", "#FB"]
BYTE_IMMEDIATE = ["#$5A", "#FB"]
DIRECT = ["$45", "$FF", "<$45", "<FB"]
INDEXED_X = ["$12,X", "0,X", "$FF,X", "FB,X"]
INDEXED_Y = ["$12,Y", "0,Y", "$FF,Y", "FB,Y"]
EXTENDED = ["$1234", "$0100", ">$45", "FB", ">FB", "FW"]
MEMORY_EXTENDED = ["$45", "$1234", "FB", "FW"]  # no direct form: always extended
Y_ONLY = ["$12,Y", "FB,Y"]  # the n,Y forms that level-1 rows gain
BIT_OPERANDS = ["$10,#$55", "$10,$AA", "FB,#FB", "FB,FB", "5,X,#$55", "5,X,$AA", "FB,X,#FB", "5,Y,#$55",
                "FB,Y,FB"]

# (level, mnemonic, kind). Kinds: inherent; word (16-bit immediate and every
# address form); store (the same without immediate); byte (8-bit immediate,
# direct, indexed, extended); memory (indexed and extended); jump (JSR from
# level 2: direct, indexed, extended); branch; bitop (BSET, BCLR); bitbranch
# (BRSET, BRCLR); the kinds ending in "-y" are rows of a lower level whose
# n,Y forms level 3 adds.
NEW_ROWS = [
    (2, "ABX", "inherent"), (2, "ASLD", "inherent"), (2, "LSLD", "inherent"), (2, "LSLA", "inherent"),
    (2, "LSLB", "inherent"), (2, "LSRD", "inherent"), (2, "MUL", "inherent"), (2, "PSHX", "inherent"),
    (2, "PULX", "inherent"),
    (2, "ADDD", "word"), (2, "LDD", "word"), (2, "SUBD", "word"), (2, "STD", "store"),
    (2, "LSL", "memory"), (2, "JSR", "jump"),
    (2, "BRN", "branch"), (2, "BHS", "branch"), (2, "BLO", "branch"),
    (3, "ABY", "inherent"), (3, "DEY", "inherent"), (3, "INY", "inherent"), (3, "PSHY", "inherent"),
    (3, "PULY", "inherent"), (3, "TSY", "inherent"), (3, "TYS", "inherent"), (3, "XGDX", "inherent"),
    (3, "XGDY", "inherent"), (3, "IDIV", "inherent"), (3, "FDIV", "inherent"), (3, "STOP", "inherent"),
    (3, "TEST", "inherent"),
    (3, "CPD", "word"), (3, "CPY", "word"), (3, "LDY", "word"), (3, "STY", "store"),
    (3, "BSET", "bitop"), (3, "BCLR", "bitop"), (3, "BRSET", "bitbranch"), (3, "BRCLR", "bitbranch"),
]
# Rows of levels 1 and 2 with an indexed form: level 3 adds n,Y.
Y_ROWS = [
    *[(3, m, "byte-y") for m in ("ADDA", "ADDB", "ADCA", "ADCB", "ANDA", "ANDB", "BITA", "BITB", "CMPA", "CMPB",
                                 "EORA", "EORB", "LDAA", "LDAB", "ORAA", "ORAB", "STAA", "STAB", "SUBA", "SUBB",
                                 "SBCA", "SBCB")],
    *[(3, m, "word-y") for m in ("CPX", "LDX", "LDS", "STX", "STS", "ADDD", "LDD", "SUBD", "STD")],
    *[(3, m, "memory-y") for m in ("CLR", "COM", "NEG", "DEC", "INC", "ROL", "ROR", "ASL", "ASR", "LSR", "TST",
                                   "JMP", "JSR", "LSL")],
]

# How m68hc11-objdump names what these mnemonics assemble to: one name for
# each opcode (and for TEST's opcode 00 the 68HC12's name).
DISASSEMBLED_AS = {"LSLD": "ASLD", "LSLA": "ASLA", "LSLB": "ASLB", "LSL": "ASL", "BHS": "BCC", "BLO": "BCS",
                   "TEST": "BGND"}


class Line:
    def __init__(self, level, label, mnemonic, operand, kind):
        self.level, self.label, self.mnemonic, self.operand, self.kind = level, label, mnemonic, operand, kind
        self.bytes = None


def forms_of(level, mnemonic, kind, serial):
    """The lines of one row; `serial` numbers the labels of branch rows."""
    def line(operand, label=""):
        return Line(level, label, mnemonic, operand, kind)

    def label_line(label):
        return Line(level, label, "", "", "label")

    back, ahead = "BACK%d" % serial, "AHEAD%d" % serial
    if kind == "inherent":
        return [line("")]
    if kind == "word":
        return [line(op) for op in WORD_IMMEDIATE + DIRECT + INDEXED_X + EXTENDED]
    if kind == "store":
        return [line(op) for op in DIRECT + INDEXED_X + EXTENDED]
    if kind == "memory":
        return [line(op) for op in INDEXED_X + MEMORY_EXTENDED]
    if kind == "jump":
        return [line(op) for op in DIRECT + INDEXED_X + EXTENDED]
    if kind in ("byte-y", "word-y", "memory-y"):
        return [line(op) for op in Y_ONLY]
    if kind == "branch":
        return [line(ahead, back), line(back), label_line(ahead)]
    if kind == "bitop":
        return [line(op) for op in BIT_OPERANDS]
    if kind == "bitbranch":
        # Forward over the next instructions (unresolved in the first pass)
        # and back to the first (resolved).
        targets = [ahead, back, ahead, ahead, back, ahead, back, ahead, ahead]
        lines = [line(op + "," + target) for op, target in zip(BIT_OPERANDS, targets)]
        lines[0].label = back
        return lines + [label_line(ahead)]
    raise ValueError(kind)


def level_lines(level):
    """The lines of the program for one level: the new rows of that level,
    and at level 3 also the n,Y forms and the Y forms of the new level-2
    rows."""
    rows = [row for row in NEW_ROWS if row[0] == level]
    if level == 3:
        rows += Y_ROWS
    lines, serial = [], 0
    for row_level, mnemonic, kind in rows:
        lines += forms_of(row_level, mnemonic, kind, serial)
        serial += 1
    if level == 3:  # INDEXED_Y of the new level-3 rows with an indexed form
        for row_level, mnemonic, kind in NEW_ROWS:
            if row_level == 3 and kind in ("word", "store"):
                lines += [Line(3, "", mnemonic, op, kind) for op in INDEXED_Y]
    return lines


# Translation into the peers' syntax.

def is_known(expr):
    return expr not in FORWARD


def value_of(expr):
    if expr in FORWARD:
        return FORWARD[expr]
    if expr.startswith("$"):
        return int(expr[1:], 16)
    return int(expr)


def gas_expr(expr):
    return re.sub(r"\$([0-9A-Fa-f]+)", r"0x\1", expr)


def has_direct_form(kind):
    return kind in ("word", "store", "jump", "byte")


def address_operand(kind, operand):
    """(gas operand, dasm suffix, dasm operand) of an operand of the address
    kinds."""
    if operand.startswith("#"):
        return "#" + gas_expr(operand[1:]), "", operand
    if "," in operand:
        expr, register = operand.split(",")
        return gas_expr(expr) + "," + register.lower(), "", expr + "," + register.lower()
    if operand.startswith("<"):
        return "*" + gas_expr(operand[1:]), ".b", operand[1:]
    if operand.startswith(">"):
        return gas_expr(operand[1:]), ".w", operand[1:]
    if not has_direct_form(kind):
        return gas_expr(operand), "", operand
    if is_known(operand) and value_of(operand) <= 0xFF:
        return "*" + gas_expr(operand), "", operand
    if is_known(operand):
        return gas_expr(operand), "", operand
    return gas_expr(operand), ".w", operand


def bit_operand(operand):
    """(gas operand, dasm operand) of BSET, BCLR, BRSET and BRCLR."""
    parts = operand.split(",")
    address = parts.pop(0)
    register = parts.pop(0).lower() if parts[0] in ("X", "Y") else ""
    mask = parts.pop(0)
    if not mask.startswith("#"):
        mask = "#" + mask
    target = parts[0] if parts else ""
    gas = (gas_expr(address) + "," + register) if register else "*" + gas_expr(address)
    gas += " " + gas_expr(mask) + (" " + target if target else "")
    dasm = address + ("," + register if register else "") + "," + mask + ("," + target if target else "")
    return gas, dasm


def peer_statement(line):
    """(gas text, dasm text) of a line's instruction, without labels."""
    mnemonic = line.mnemonic.lower()
    if not line.operand:
        return mnemonic, mnemonic
    if line.kind in ("bitop", "bitbranch"):
        gas, dasm = bit_operand(line.operand)
        return mnemonic + " " + gas, mnemonic + " " + dasm
    if line.kind == "branch":
        return mnemonic + " " + line.operand, mnemonic + " " + line.operand
    gas, suffix, dasm = address_operand(line.kind.replace("-y", ""), line.operand)
    return mnemonic + " " + gas, mnemonic + suffix + " " + dasm


def mark(i):
    return "T%04d" % i


def gas_source(lines):
    text = ""
    for i, line in enumerate(lines):
        if line.label:
            text += line.label + ":\n"
        if line.mnemonic:
            text += mark(i) + ":\t" + peer_statement(line)[0] + "\n"
    for name, value in FORWARD.items():
        text += "%s = 0x%X\n" % (name, value)
    return text


def dasm_source(lines, processor):
    text = "\tprocessor %s\n\torg 0\n" % processor
    for i, line in enumerate(lines):
        if line.label:
            text += line.label + "\n"
        if line.mnemonic:
            text += mark(i) + "\t" + peer_statement(line)[1] + "\n"
    for name, value in FORWARD.items():
        text += "%s\t= $%X\n" % (name, value)
    return text


def asm68_source(lines, level):
    text = "        .ORG    $0000\n"
    for line in lines:
        head = (line.label + ":").ljust(8) if line.label else " " * 8
        if line.mnemonic:
            text += (head + line.mnemonic.ljust(8) + line.operand).rstrip() + "\n"
        else:
            text += line.label + ":\n"
    for name, value in FORWARD.items():
        text += "        .EQU    %s, $%X\n" % (name, value)
    return text


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("%s failed:\n%s%s" % (" ".join(command), result.stdout, result.stderr))
    return result.stdout


def cut(lines, image, addresses):
    """The bytes of every line from the image and the addresses of the marks
    (lines without an instruction have none)."""
    starts = [addresses[mark(i)] for i, line in enumerate(lines) if line.mnemonic]
    ends = starts[1:] + [len(image)]
    result, k = [], 0
    for line in lines:
        if line.mnemonic:
            result.append(image[starts[k]:ends[k]])
            k += 1
        else:
            result.append(b"")
    return result


def with_gas(lines, work):
    with open(os.path.join(work, "t.s"), "w") as out:
        out.write(gas_source(lines))
    run([GAS] + GAS_OPTIONS + ["-o", "t.o", "t.s"], work)
    relocations = run(["m68hc11-objdump", "-r", "t.o"], work)
    for record in relocations.splitlines():
        if re.match(r"^[0-9a-f]{8} ", record) and "R_M68HC11_RL_JUMP" not in record:
            raise SystemExit("GNU as left a relocation, so its bytes are not final: " + record)
    run(["m68hc11-objcopy", "-O", "binary", "-j", ".text", "t.o", "t.bin"], work)
    with open(os.path.join(work, "t.bin"), "rb") as f:
        image = f.read()
    addresses = {}
    for record in run(["m68hc11-nm", "t.o"], work).splitlines():
        value, _, name = record.split()
        addresses[name] = int(value, 16)
    check_instructions(lines, addresses, run(["m68hc11-objdump", "-d", "-z", "t.o"], work))
    return cut(lines, image, addresses)


def check_instructions(lines, addresses, disassembly):
    """Every line is one instruction of its mnemonic, as the disassembler
    reads the object file."""
    found = {}
    for record in disassembly.splitlines():
        match = re.match(r"^ *([0-9a-f]+):\t(?:[0-9a-f]{2} )+\s*\t(\S+)", record)
        if match:
            found[int(match.group(1), 16)] = match.group(2).upper()
    expected = {}
    for i, line in enumerate(lines):
        if line.mnemonic:
            expected[addresses[mark(i)]] = DISASSEMBLED_AS.get(line.mnemonic, line.mnemonic)
    if found != expected:
        wrong = sorted(set(found.items()) ^ set(expected.items()))[:10]
        raise SystemExit("m68hc11-objdump reads other instructions than the lines: %s" % wrong)


def with_dasm(lines, processor, work):
    with open(os.path.join(work, "t.asm"), "w") as out:
        out.write(dasm_source(lines, processor))
    run(["dasm", "t.asm", "-ot.bin", "-f3", "-st.sym"], work)
    with open(os.path.join(work, "t.bin"), "rb") as f:
        image = f.read()
    addresses = {}
    with open(os.path.join(work, "t.sym")) as f:
        for record in f:
            fields = record.split()
            if len(fields) >= 2 and re.match(r"^T\d{4}$", fields[0]):
                addresses[fields[0]] = int(fields[1], 16)
    return cut(lines, image, addresses)


def with_asm68(lines, level, program, work):
    with open(os.path.join(work, "T.ASM"), "w") as out:
        out.write(asm68_source(lines, level))
    result = subprocess.run([program, "T", "+M%d" % level], cwd=work, capture_output=True, text=True,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0 or "*****" in result.stdout:
        raise SystemExit("asm68 reported a problem:\n" + result.stdout + result.stderr)
    image = {}
    with open(os.path.join(work, "T.OBJ")) as f:
        for record in f:
            if record.startswith("S1"):
                data = bytes.fromhex(record.strip()[2:])
                address = data[1] << 8 | data[2]
                for k, byte in enumerate(data[3:-1]):
                    image[address + k] = byte
    flat = bytes(image.get(a, 0) for a in range(max(image) + 1)) if image else b""
    lengths = [len(line.bytes) for line in lines]
    result, at = [], 0
    for n in lengths:
        result.append(flat[at:at + n])
        at += n
    if len(image) != at:
        raise SystemExit("asm68 wrote %d bytes where the peers wrote %d" % (len(image), at))
    return result


def peers_available():
    found = {"gas": bool(shutil.which(GAS)), "dasm": bool(shutil.which("dasm"))}
    if found["gas"]:
        for tool in ("m68hc11-objdump", "m68hc11-objcopy", "m68hc11-nm"):
            found["gas"] = found["gas"] and bool(shutil.which(tool))
    return found


PROCESSORS = {2: ["6803", "68HC11"], 3: ["68HC11"]}


def assemble_with_peers(level, lines, available, work):
    """The bytes of every line, from each available peer; they must agree."""
    results = {}
    if available["gas"]:
        results["GNU as"] = with_gas(lines, work)
    if available["dasm"]:
        for processor in PROCESSORS[level]:
            results["dasm (processor %s)" % processor] = with_dasm(lines, processor, work)
    names = list(results)
    for name in names[1:]:
        for line, a, b in zip(lines, results[names[0]], results[name]):
            if a != b:
                raise SystemExit("%s and %s disagree on %s %s: %s / %s" % (names[0], name, line.mnemonic,
                                 line.operand, a.hex(" "), b.hex(" ")))
    return results[names[0]] if names else None


def format_data(programs):
    text = ("# Generated by tests/peers/m68hc11_forms.py regenerate from GNU as for the 68HC11\n"
            "# (m68hc11-as %s) and dasm (processor 6803 and 68HC11), which agree on every\n"
            "# line; do not edit. Fields, separated by tabs: the machine level the program is\n"
            "# assembled at, the label, the mnemonic, the operand, the bytes (hex). A program\n"
            "# starts at $0000; FB ($5A) and FW ($ABCD) are defined after its last line.\n"
            % " ".join(GAS_OPTIONS))
    for level, lines in programs:
        for line in lines:
            text += "%d\t%s\t%s\t%s\t%s\n" % (level, line.label, line.mnemonic, line.operand,
                                              line.bytes.hex(" ").upper())
    return text


def read_data():
    programs = {}
    with open(DATA) as f:
        for record in f:
            if record.startswith("#"):
                continue
            level, label, mnemonic, operand, hexbytes = record.rstrip("\n").split("\t")
            programs.setdefault(int(level), []).append((label, mnemonic, operand, bytes.fromhex(hexbytes)))
    return programs


def regenerate():
    available = peers_available()
    missing = [name for name, ok in available.items() if not ok]
    if missing:
        raise SystemExit("regenerate needs both peers; missing: %s (apt-get install binutils-m68hc1x dasm)"
                         % ", ".join(missing))
    programs = []
    with tempfile.TemporaryDirectory() as work:
        for level in (2, 3):
            lines = level_lines(level)
            for line, found in zip(lines, assemble_with_peers(level, lines, available, work)):
                line.bytes = found
            programs.append((level, lines))
    os.makedirs(os.path.dirname(DATA), exist_ok=True)
    with open(DATA, "w") as out:
        out.write(format_data(programs))
    print("wrote %s: %d lines" % (os.path.relpath(DATA, ROOT), sum(len(lines) for _, lines in programs)))


def check(asm68):
    available = peers_available()
    if not available["gas"]:
        print("m68hc11-as not found (package binutils-m68hc1x): GNU as comparison skipped")
    if not available["dasm"]:
        print("dasm not found (package dasm): dasm comparison skipped")
    committed = read_data()
    with tempfile.TemporaryDirectory() as work:
        for level in (2, 3):
            lines = level_lines(level)
            expected = committed.get(level, [])
            if [(l.label, l.mnemonic, l.operand) for l in lines] != [e[:3] for e in expected]:
                raise SystemExit("%s does not hold the forms of this script: run it with regenerate"
                                 % os.path.relpath(DATA, ROOT))
            for line, entry in zip(lines, expected):
                line.bytes = entry[3]
            found = assemble_with_peers(level, lines, available, work)
            if found is not None:
                for line, got in zip(lines, found):
                    if got != line.bytes:
                        raise SystemExit("the peers now give %s for %s %s (committed: %s)" % (
                            got.hex(" "), line.mnemonic, line.operand, line.bytes.hex(" ")))
            if asm68:
                for line, got in zip(lines, with_asm68(lines, level, asm68, work)):
                    if got != line.bytes:
                        raise SystemExit("asm68 gives %s for %s %s at level %d; the peers give %s" % (
                            got.hex(" ").upper(), line.mnemonic, line.operand, level,
                            line.bytes.hex(" ").upper()))
    count = sum(len(v) for v in committed.values())
    print("%d forms: the committed bytes agree with %s" % (count, ", ".join(
        [n for n, ok in (("GNU as", available["gas"]), ("dasm", available["dasm"]), ("asm68", bool(asm68)))
         if ok]) or "nothing (no peer installed)"))


def main(argv):
    if len(argv) >= 2 and argv[1] == "regenerate":
        regenerate()
    elif len(argv) >= 2 and argv[1] == "check":
        check(os.path.abspath(argv[2]) if len(argv) > 2 else None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
