#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Classic-syntax programs against peer assemblers, byte for byte.

    tests/peers/classic_peers.py --build BUILD        compare ours with the peers
    tests/peers/classic_peers.py --asm68 PATH --asm685 PATH
    tests/peers/classic_peers.py --peers-only          only assemble the peers' versions

Each program under tests/peers/classic/ is written twice: NAME.asm in the
classic Motorola layout as asm68/asm685 --syntax=motorola read it, and the
same program in a peer's own syntax (NAME.crasm for crasm, the 6800;
NAME.dasm for dasm with processor 68705, the 6805), with the files each
includes (its own, in its own syntax). Both are assembled,
both outputs are turned into one form with srecord's srec_cat (S-records
at their load addresses, then a binary image over the range that either
covers, gaps filled with $FF) and compared byte for byte. Our run must also
end without a diagnostic.

A peer or srec_cat that is not installed skips its programs with a message;
when nothing could be compared the script exits 77, which ctest reports as
skipped (apt-get install crasm dasm srecord).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, "classic")
SKIPPED = 77

# (program name, our assembler, peer, peer source suffix, the files each
# version includes)
CASES = [
    ("minimon", "asm68", "crasm", ".crasm", []),
    ("keypad", "asm685", "dasm", ".dasm", []),
    ("stack6800", "asm68", "crasm", ".crasm", ["stack6800.inc", "stack6800.crasm.inc"]),
    ("stack6805", "asm685", "dasm", ".dasm", ["stack6805.inc", "stack6805.dasm.inc"]),
]


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace", stdin=subprocess.DEVNULL)


def srec_cat(arguments, cwd):
    done = run(["srec_cat"] + arguments, cwd)
    if done.returncode != 0:
        raise RuntimeError("srec_cat " + " ".join(arguments) + " failed:\n" + done.stdout)


def data_range(srec_file, cwd):
    """(first, last) address of the data in an S-record file."""
    done = run(["srec_info", srec_file], cwd)
    ranges = re.findall(r"([0-9A-Fa-f]{4,8}) - ([0-9A-Fa-f]{4,8})", done.stdout)
    if done.returncode != 0 or not ranges:
        raise RuntimeError("srec_info " + srec_file + " failed:\n" + done.stdout)
    return int(ranges[0][0], 16), int(ranges[-1][1], 16)


def peer_srecords(peer, source, work):
    """Assembles the peer's version; returns the name of its S-record file."""
    if peer == "crasm":
        done = run(["crasm", "-o", "peer.s19", source], work)
        if done.returncode != 0 or "ERRORS:       0" not in done.stdout or "WARNINGS:     0" not in done.stdout:
            raise RuntimeError("crasm did not assemble " + source + " cleanly:\n" + done.stdout)
        return "peer.s19"
    done = run(["dasm", source, "-f2", "-opeer.bin"], work)
    if done.returncode != 0 or "Complete. (0)" not in done.stdout:
        raise RuntimeError("dasm did not assemble " + source + " cleanly:\n" + done.stdout)
    return dasm_segments_to_srecords(os.path.join(work, "peer.bin"), work)


def dasm_segments_to_srecords(path, work):
    """dasm's format 2: segments of (origin, length, data), both words low
    byte first. Each segment becomes a binary file that srec_cat places at
    its origin."""
    data = open(path, "rb").read()
    inputs, at, serial = [], 0, 0
    while at + 4 <= len(data):
        origin = data[at] | data[at + 1] << 8
        length = data[at + 2] | data[at + 3] << 8
        name = "segment%d.bin" % serial
        with open(os.path.join(work, name), "wb") as out:
            out.write(data[at + 4:at + 4 + length])
        inputs += [name, "-binary", "-offset", "0x%X" % origin]
        at, serial = at + 4 + length, serial + 1
    srec_cat(inputs + ["-o", "peer.s19", "-motorola"], work)
    return "peer.s19"


def image(srec_file, first, last, out, work):
    srec_cat([srec_file, "-fill", "0xFF", "0x%X" % first, "0x%X" % (last + 1), "-crop", "0x%X" % first,
              "0x%X" % (last + 1), "-offset", "-0x%X" % first, "-o", out, "-binary"], work)
    return open(os.path.join(work, out), "rb").read()


def assemble_ours(program, source, work):
    done = run([program, "--syntax=motorola", source], work)
    if done.returncode != 0 or "     0 Errors detected" not in done.stdout:
        raise RuntimeError(os.path.basename(program) + " --syntax=motorola did not assemble " + source +
                           " cleanly:\n" + done.stdout)
    objects = [f for f in os.listdir(work) if f.upper().endswith(".OBJ")]
    if len(objects) != 1:
        raise RuntimeError("expected one object file, found " + ", ".join(objects))
    return objects[0]


def compare(name, ours, peer, first, last):
    if ours == peer:
        return True
    for i, (a, b) in enumerate(zip(ours, peer)):
        if a != b:
            print("  %s: first difference at $%04X: ours %02X, the peer's %02X" % (name, first + i, a, b))
            break
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", help="the build folder holding src/asm68 and src/asm685")
    parser.add_argument("--asm68", help="the asm68 program (instead of --build)")
    parser.add_argument("--asm685", help="the asm685 program (instead of --build)")
    parser.add_argument("--peers-only", action="store_true", help="assemble only the peers' versions")
    args = parser.parse_args()
    programs = {"asm68": args.asm68, "asm685": args.asm685}
    for name in programs:
        if not programs[name] and args.build:
            programs[name] = os.path.join(args.build, "src", name)
    if not args.peers_only and not all(programs.values()):
        parser.error("--build, or --asm68 and --asm685, are needed unless --peers-only is given")
    if not shutil.which("srec_cat") or not shutil.which("srec_info"):
        print("srec_cat/srec_info not found (package srecord): classic-syntax peer comparison skipped")
        return SKIPPED
    compared, failed = 0, 0
    for name, ours_name, peer, suffix, included in CASES:
        if not shutil.which(peer):
            print("%s not found (apt-get install %s): %s skipped" % (peer, peer, name))
            continue
        with tempfile.TemporaryDirectory() as work:
            source = name + ".asm"
            peer_source = name + suffix
            shutil.copy(os.path.join(PROGRAMS, source), os.path.join(work, source))
            shutil.copy(os.path.join(PROGRAMS, peer_source), os.path.join(work, peer_source))
            for file in included:
                shutil.copy(os.path.join(PROGRAMS, file), os.path.join(work, file))
            try:
                peer_file = peer_srecords(peer, peer_source, work)
                if args.peers_only:
                    first, last = data_range(peer_file, work)
                    print("%s: %s assembles %s, $%04X-$%04X" % (name, peer, peer_source, first, last))
                    compared += 1
                    continue
                program = os.path.abspath(programs[ours_name])
                ours_file = assemble_ours(program, source, work)
                ranges = [data_range(ours_file, work), data_range(peer_file, work)]
                first = min(r[0] for r in ranges)
                last = max(r[1] for r in ranges)
                same = compare(name, image(ours_file, first, last, "ours.bin", work),
                               image(peer_file, first, last, "peer.bin", work), first, last)
            except RuntimeError as fault:
                print("%s: %s" % (name, fault))
                failed += 1
                continue
            compared += 1
            if same:
                print("%s: %s --syntax=motorola and %s give the same bytes, $%04X-$%04X" %
                      (name, ours_name, peer, first, last))
            else:
                failed += 1
    if failed:
        return 1
    return 0 if compared else SKIPPED


if __name__ == "__main__":
    sys.exit(main())
