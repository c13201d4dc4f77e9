#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The outputs of long generated programs, unchanged: every file a run
writes, its console output and its exit status, compared by SHA-256 digest
(date stamps masked) with the digests of the same runs by the build of an
earlier commit, kept in expected.txt.

    check_outputs.py check  --asm685 PATH --asm68 PATH
    check_outputs.py record --asm685 PATH --asm68 PATH --commit COMMIT

The programs come from bench/generate.py (the benchmark program) and from
mixed_program.py (the corners the benchmark does not reach, from a fixed
seed); both give the same bytes on every machine.
"""
import argparse
import hashlib
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXPECTED = os.path.join(HERE, "expected.txt")
LINES = 100000

# The sources: file name, generator and its arguments.
SOURCES = {
    "bench6805": ("PROG.ASM", os.path.join(ROOT, "bench", "generate.py"), ["--cpu", "6805", "--syntax", "ours"]),
    "bench6800": ("PROG.ASM", os.path.join(ROOT, "bench", "generate.py"), ["--cpu", "6800", "--syntax", "ours"]),
    "mixed6805": ("MIX.ASM", os.path.join(HERE, "mixed_program.py"), ["--cpu", "6805"]),
    "mixed6800": ("MIX.ASM", os.path.join(HERE, "mixed_program.py"), ["--cpu", "6800"]),
}

# The runs: name, program, source, switches before the source name.
RUNS = [
    ("bench6805", "asm685", "bench6805", ["+D"]),
    ("bench6800", "asm68", "bench6800", ["+D"]),
    ("bench6800-intel-segments-unpaged", "asm68", "bench6800", ["+D", "+AI", "-O", "+H0", "+W80"]),
    ("mixed6805", "asm685", "mixed6805", ["+D"]),
    ("mixed6800-segments-short-pages", "asm68", "mixed6800", ["+D", "-O", "+H40"]),
]

STAMP_MARKERS = (b" Created: ", b" Assembled: ")
STAMP_LENGTH = 19


def mask_stamps(data):
    """The date and time after each stamp marker, as the end-to-end cases mask them."""
    data = bytearray(data)
    for marker in STAMP_MARKERS:
        at = data.find(marker)
        while at >= 0:
            start = at + len(marker)
            for i in range(start, min(start + STAMP_LENGTH, len(data))):
                if data[i] not in b"\r\n":
                    data[i] = ord("#")
            at = data.find(marker, at + 1)
    return bytes(data)


def digest(data):
    return hashlib.sha256(mask_stamps(data)).hexdigest()


def write_source(name, folder):
    file_name, generator, arguments = SOURCES[name]
    path = os.path.join(folder, file_name)
    with open(path, "wb") as out:
        subprocess.run([sys.executable, generator] + arguments + ["--lines", str(LINES)], stdout=out, check=True)
    with open(path, "rb") as source:
        return file_name, source.read()


def run(programs, sources, spec, scratch):
    """The lines of one run: its status, console and each file it wrote."""
    name, program, source, switches = spec
    file_name, text = sources[source]
    folder = tempfile.mkdtemp(dir=scratch)
    with open(os.path.join(folder, file_name), "wb") as out:
        out.write(text)
    done = subprocess.run([programs[program]] + switches + [file_name], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = [f"{name} status {done.returncode}", f"{name} stdout {digest(done.stdout)}",
             f"{name} stderr {digest(done.stderr)}"]
    for output in sorted(os.listdir(folder)):
        if output != file_name:
            with open(os.path.join(folder, output), "rb") as written:
                lines.append(f"{name} {output} {digest(written.read())}")
    return lines


def outcome(programs):
    with tempfile.TemporaryDirectory() as scratch:
        sources = {name: write_source(name, tempfile.mkdtemp(dir=scratch)) for name in SOURCES}
        return [line for spec in RUNS for line in run(programs, sources, spec, scratch)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["check", "record"])
    parser.add_argument("--asm685", required=True)
    parser.add_argument("--asm68", required=True)
    parser.add_argument("--commit", help="record: the commit the programs were built from")
    args = parser.parse_args()
    if args.mode == "record" and not args.commit:
        parser.error("record needs --commit: the commit whose build gives the expectation")
    programs = {"asm685": os.path.abspath(args.asm685), "asm68": os.path.abspath(args.asm68)}
    lines = outcome(programs)
    if args.mode == "record":
        with open(EXPECTED, "w") as out:
            out.write(f"# the outputs of the build of {args.commit}, date stamps masked\n")
            out.write("\n".join(lines) + "\n")
        print(f"wrote {len(lines)} digests to {EXPECTED}")
        return
    with open(EXPECTED) as expected_file:
        expected = [line for line in expected_file.read().splitlines() if not line.startswith("#")]
    if lines == expected:
        print(f"{len(lines)} digests as expected")
        return
    for line in sorted(set(expected) - set(lines)):
        print(f"expected: {line}")
    for line in sorted(set(lines) - set(expected)):
        print(f"got:      {line}")
    sys.exit("the outputs differ from those of the earlier build (tests/no_change/expected.txt)")


if __name__ == "__main__":
    main()
