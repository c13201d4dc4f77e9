#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The outputs of long generated programs, unchanged: every file a run
writes, its console output and its exit status, compared by SHA-256 digest
(date stamps masked) with the digests of the same runs by the build of an
earlier commit, kept in expected_GROUP.txt (one file a group of runs, since
a group of runs of a newer syntax takes its expectation from a newer build).

    check_outputs.py check  --asm685 PATH --asm68 PATH
    check_outputs.py record --asm685 PATH --asm68 PATH --group GROUP --commit COMMIT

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
LINES = 100000
BENCH = os.path.join(ROOT, "bench", "generate.py")
MIXED = os.path.join(HERE, "mixed_program.py")

# The sources: file name, generator and its arguments.
SOURCES = {
    "bench6805": ("PROG.ASM", BENCH, ["--cpu", "6805", "--syntax", "ours"]),
    "bench6800": ("PROG.ASM", BENCH, ["--cpu", "6800", "--syntax", "ours"]),
    "mixed6805": ("MIX.ASM", MIXED, ["--cpu", "6805"]),
    "mixed6800": ("MIX.ASM", MIXED, ["--cpu", "6800"]),
    "bench6805-classic": ("PROG.ASM", BENCH, ["--cpu", "6805", "--syntax", "motorola"]),
    "bench6800-classic": ("PROG.ASM", BENCH, ["--cpu", "6800", "--syntax", "motorola"]),
    "mixed6805-classic": ("MIX.ASM", MIXED, ["--cpu", "6805", "--syntax", "classic"]),
    "mixed6800-classic": ("MIX.ASM", MIXED, ["--cpu", "6800", "--syntax", "classic"]),
    # The benchmark program through included files, a macro, conditions,
    # local labels and repetitions; the included files are written beside it.
    "bench6805-stack": ("PROG.ASM", BENCH, ["--cpu", "6805", "--syntax", "stack", "--dir", "."]),
    "bench6800-stack": ("PROG.ASM", BENCH, ["--cpu", "6800", "--syntax", "stack", "--dir", "."]),
}

REPORTS = ["--map=MIX.MAP", "--noice=MIX.NOI", "--xref=MIX.XRF"]

# The runs of each group: name, program, source, switches and options
# before the source name.
GROUPS = {
    "native": [
        ("bench6805", "asm685", "bench6805", ["+D"]),
        ("bench6800", "asm68", "bench6800", ["+D"]),
        ("bench6800-intel-segments-unpaged", "asm68", "bench6800", ["+D", "+AI", "-O", "+H0", "+W80"]),
        ("mixed6805", "asm685", "mixed6805", ["+D"]),
        ("mixed6800-segments-short-pages", "asm68", "mixed6800", ["+D", "-O", "+H40"]),
        ("mixed6805-reports", "asm685", "mixed6805", ["+D", "--xref"] + REPORTS[:2]),
    ],
    "classic": [
        ("bench6805-classic", "asm685", "bench6805-classic", ["--syntax=motorola", "+D"]),
        ("bench6800-classic-intel-segments", "asm68", "bench6800-classic", ["+C", "+D", "+AI", "-O"]),
        ("mixed6805-classic", "asm685", "mixed6805-classic", ["+C", "+D", "+W100"]),
        ("mixed6800-classic-reports", "asm68", "mixed6800-classic", ["+C", "+D", "--xref"] + REPORTS[:2]),
        ("mixed6800-classic-report-files", "asm68", "mixed6800-classic", ["+C", "-S", "+H0"] + REPORTS),
    ],
    "stack": [
        ("bench6805-stack", "asm685", "bench6805-stack", ["+D", "--depend=PROG.D"]),
        ("bench6800-stack-no-expansions", "asm68", "bench6800-stack", ["+D", "--no-list-expansions", "-O"]),
        ("bench6805-stack-reports", "asm685", "bench6805-stack", ["+D", "--xref"] + REPORTS[:2]),
    ],
}


def expected_path(group):
    return os.path.join(HERE, f"expected_{group}.txt")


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
    """The files of a source, by name: the program and what it includes."""
    file_name, generator, arguments = SOURCES[name]
    with open(os.path.join(folder, file_name), "wb") as out:
        subprocess.run([sys.executable, generator] + arguments + ["--lines", str(LINES)], stdout=out, check=True,
                       cwd=folder)
    files = {}
    for written in sorted(os.listdir(folder)):
        with open(os.path.join(folder, written), "rb") as source:
            files[written] = source.read()
    return file_name, files


def run(programs, sources, spec, scratch):
    """The lines of one run: its status, console and each file it wrote."""
    name, program, source, switches = spec
    file_name, inputs = sources[source]
    folder = tempfile.mkdtemp(dir=scratch)
    for input_name, text in inputs.items():
        with open(os.path.join(folder, input_name), "wb") as out:
            out.write(text)
    done = subprocess.run([programs[program]] + switches + [file_name], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = [f"{name} status {done.returncode}", f"{name} stdout {digest(done.stdout)}",
             f"{name} stderr {digest(done.stderr)}"]
    for output in sorted(os.listdir(folder)):
        if output not in inputs:
            with open(os.path.join(folder, output), "rb") as written:
                lines.append(f"{name} {output} {digest(written.read())}")
    return lines


def outcome(programs, groups):
    runs = [spec for group in groups for spec in GROUPS[group]]
    with tempfile.TemporaryDirectory() as scratch:
        needed = {spec[2] for spec in runs}
        sources = {name: write_source(name, tempfile.mkdtemp(dir=scratch)) for name in SOURCES if name in needed}
        return {group: [line for spec in GROUPS[group] for line in run(programs, sources, spec, scratch)]
                for group in groups}


def read_expected(group):
    with open(expected_path(group)) as expected_file:
        return [line for line in expected_file.read().splitlines() if not line.startswith("#")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["check", "record"])
    parser.add_argument("--asm685", required=True)
    parser.add_argument("--asm68", required=True)
    parser.add_argument("--group", choices=list(GROUPS), help="record: the group of runs to record")
    parser.add_argument("--commit", help="record: the commit the programs were built from")
    args = parser.parse_args()
    if args.mode == "record" and not (args.commit and args.group):
        parser.error("record needs --group and --commit: the commit whose build gives the expectation")
    programs = {"asm685": os.path.abspath(args.asm685), "asm68": os.path.abspath(args.asm68)}
    if args.mode == "record":
        lines = outcome(programs, [args.group])[args.group]
        with open(expected_path(args.group), "w") as out:
            out.write(f"# the outputs of the build of {args.commit}, date stamps masked\n")
            out.write("\n".join(lines) + "\n")
        print(f"wrote {len(lines)} digests to {expected_path(args.group)}")
        return
    groups = [group for group in GROUPS if os.path.exists(expected_path(group))]
    failed = False
    for group, lines in outcome(programs, groups).items():
        expected = read_expected(group)
        if lines == expected:
            print(f"{group}: {len(lines)} digests as expected")
            continue
        failed = True
        for line in sorted(set(expected) - set(lines)):
            print(f"{group} expected: {line}")
        for line in sorted(set(lines) - set(expected)):
            print(f"{group} got:      {line}")
    if failed:
        sys.exit("the outputs differ from those of the earlier builds (tests/no_change/expected_*.txt)")


if __name__ == "__main__":
    main()
