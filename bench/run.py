#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Benchmark: asm685 and asm68 against peer assemblers on the same large
program, with the listing and the symbol table written by every program.

    bench/run.py [--build DIR] [--sizes 10000,100000,1000000] [--repeats N]

For each processor and size it generates the program in each syntax
(bench/generate.py), runs every assembler several times in a scratch
directory and prints the median wall time, lines per second, peak memory
(from /usr/bin/time -v), the ratio of the fastest peer's time to ours, and
the floor: `wc -l` on the same file. Ours runs twice: on the program in the
native dialect, and ("classic") on the same program in the classic layout
with --syntax=motorola. Peers (crasm, dasm) that are not
installed are skipped; install them with `apt-get install crasm dasm time`.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 120


def generate(cpu, syntax, lines, path):
    with open(path, "w") as out:
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), "--cpu", cpu, "--syntax", syntax,
                        "--lines", str(lines)], stdout=out, check=True)


def measure(command, workdir, repeats, stdout_file=None):
    """Median wall seconds and peak resident kilobytes, or None on timeout."""
    times, peaks = [], []
    for _ in range(repeats):
        out = open(os.path.join(workdir, stdout_file), "w") if stdout_file else subprocess.DEVNULL
        start = time.perf_counter()
        try:
            done = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=workdir, stdout=out,
                                  stderr=subprocess.PIPE, timeout=TIMEOUT, text=True, errors="replace")
        except subprocess.TimeoutExpired:
            return None
        finally:
            if stdout_file:
                out.close()
        times.append(time.perf_counter() - start)
        for line in done.stderr.splitlines():
            if "Maximum resident set size" in line:
                peaks.append(int(line.split(":")[1]))
    return statistics.median(times), max(peaks) if peaks else 0


def programs(cpu, build, workdir):
    """(name, syntax, command builder) for every assembler of this processor."""
    ours = os.path.join(build, "src", "asm685" if cpu == "6805" else "asm68")
    runs = [(os.path.basename(ours), "ours", lambda f: ([ours, f], None)),
            ("classic", "motorola", lambda f: ([ours, "--syntax=motorola", f], None))]
    if shutil.which("dasm"):
        runs.append(("dasm", "dasm", lambda f: (["dasm", f, "-f1", "-m100000000", "-oprog.bin", "-lprog.lst", "-sprog.sym"], None)))
    if cpu == "6800" and shutil.which("crasm"):
        runs.append(("crasm", "crasm", lambda f: (["crasm", "-o", "prog.s19", f], "prog.crasm.lst")))
    return runs


def main():
    parser = argparse.ArgumentParser(description="asm685/asm68 against peer assemblers")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    if not os.path.exists("/usr/bin/time"):
        sys.exit("/usr/bin/time is missing: apt-get install time")
    sizes = [int(s) for s in args.sizes.split(",")]
    build = os.path.abspath(args.build)
    header = f"{'cpu':5} {'program':8} {'lines':>9} {'median s':>9} {'lines/s':>12} {'peak MB':>8} {'peer/ours':>9}"
    print(header)
    print("-" * len(header))
    for cpu in ("6805", "6800"):
        for size in sizes:
            repeats = max(1, args.repeats if size <= 100000 else min(args.repeats, 3))
            with tempfile.TemporaryDirectory() as workdir:
                rows = []
                for name, syntax, command in programs(cpu, build, workdir):
                    source = f"prog_{syntax}.asm" if syntax != "ours" else "PROG.ASM"
                    generate(cpu, syntax, size, os.path.join(workdir, source))
                    argv, capture = command(source)
                    rows.append((name, measure(argv, workdir, repeats, capture)))
                floor = measure(["wc", "-l", "PROG.ASM"], workdir, repeats)
                ours = rows[0][1]
                # The first two rows are ours (native and classic syntax).
                peers = [r[1][0] for r in rows[2:] if r[1]]
                fastest_peer = min(peers) if peers else None
                for name, result in rows + [("wc -l", floor)]:
                    if result is None:
                        print(f"{cpu:5} {name:8} {size:9} {'timeout':>9}")
                        continue
                    seconds, peak = result
                    ratio = ""
                    if name == rows[0][0] and fastest_peer and ours:
                        ratio = f"{fastest_peer / seconds:9.1f}"
                    print(f"{cpu:5} {name:8} {size:9} {seconds:9.3f} {size / seconds:12.0f} {peak / 1024:8.1f} {ratio:>9}")
                sys.stdout.flush()


if __name__ == "__main__":
    main()
