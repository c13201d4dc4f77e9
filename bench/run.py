#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Benchmark: asm685 and asm68 against the I/O floor and the peer assemblers
on the same large program, with the listing and the symbol table written by
every program.

    bench/run.py [--build DIR] [--sizes 10000,100000,1000000] [--repeats N]
                 [--cpus 6805,6800] [--no-peers]

For each processor and size it generates the program in each syntax
(bench/generate.py) into a scratch directory, runs every program once to warm
the page cache, then runs them N times in turn (floor, ours, each peer; then
again), so that each run of ours has a run of the floor and of each peer
beside it in time. Ours runs three times: on the program in the native
dialect, ("classic") on the same program in the classic layout with
--syntax=motorola, and ("stack") on the program through included files,
macros, conditions, local labels and repetitions.
It prints each program's median wall, user and system
seconds, lines per second, peak resident memory, its time as a multiple of
the floor's (the median of the ratios of the runs of one round), and for ours
the fastest peer's time as a multiple of ours (likewise). Then, for every two
sizes of which one is ten times the other, how much longer the larger took.

The floor is bench/io_floor.cpp (built with the programs): it reads the
source twice and writes files of the sizes of our listing and object file,
in 8192-byte blocks, and does nothing else; "floor128" is the same program
writing 131072 bytes a call, as the assemblers' gathered writes do, and
"x fl128" each program's time as a multiple of that one's. Peers (crasm, dasm)
that are not installed are skipped (`apt-get install crasm dasm time`); a run
longer than 120 s is stopped, shown as "timeout" and not repeated.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 120
# The bytes of one gathered write of the assemblers' outputs (16 blocks).
GATHERED_WRITE = 131072


class Program:
    """One command to time: its name, the source it reads and how it is run."""

    def __init__(self, name, syntax, argv, capture=None, ours=False):
        self.name = name
        self.syntax = syntax
        self.argv = argv          # the command, without the source name
        self.capture = capture    # a file that receives standard output (crasm's listing)
        self.ours = ours
        self.runs = []            # (wall, user, system, peak KiB) of the counted runs
        self.timed_out = False

    def source(self):
        return "PROG.ASM" if self.syntax == "ours" else f"prog_{self.syntax}.asm"

    def command(self):
        return self.argv + [self.source()]


class Floor(Program):
    """The floor program, sized after our outputs once they exist; with
    `write_bytes`, the floor of writes of that many bytes a call."""

    def __init__(self, path, name="floor", write_bytes=None):
        super().__init__(name, "ours", [path])
        self.sizes = None
        self.write_bytes = write_bytes

    def command(self):
        listing, objects = self.sizes
        extra = [str(self.write_bytes)] if self.write_bytes else []
        return self.argv + [self.source(), "FLOOR.LST", str(listing), "FLOOR.OBJ", str(objects)] + extra


def generate(cpu, syntax, lines, path):
    """The program, and for "stack" its included files beside it."""
    with open(path, "w") as out:
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), "--cpu", cpu, "--syntax", syntax,
                        "--lines", str(lines), "--dir", os.path.dirname(path)], stdout=out, check=True)


def run_once(program, workdir):
    """Wall, user and system seconds and peak resident KiB of one run, or None
    on timeout. The times are the kernel's accounting of the child; the peak
    is what /usr/bin/time reports of its own child, since a child of this
    script would count the script's memory from before it started the program."""
    out = open(os.path.join(workdir, program.capture), "w") if program.capture else subprocess.DEVNULL
    peak_file = os.path.join(workdir, "peak.txt")
    try:
        start = time.perf_counter()
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file] + program.command(), cwd=workdir,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
        timer = threading.Timer(TIMEOUT, child.kill)
        timer.start()
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        timer.cancel()
    finally:
        if program.capture:
            out.close()
    if os.WIFSIGNALED(status):
        return None
    if (program.ours or isinstance(program, Floor)) and os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(program.command())} failed with status {os.waitstatus_to_exitcode(status)} in {workdir}")
    with open(peak_file) as report:
        peak = int(report.read().split()[-1])
    return wall, usage.ru_utime, usage.ru_stime, peak


class Dasm(Program):
    """dasm takes its options after the source name."""

    def command(self):
        return ["dasm", self.source(), "-f1", "-m100000000", "-oprog.bin", "-lprog.lst", "-sprog.sym"]


def lineup(cpu, build, floor_path, peers):
    """The floor, then ours (native, classic, stack), then the peers that are installed."""
    ours = os.path.join(build, "src", "asm685" if cpu == "6805" else "asm68")
    runs = [Floor(floor_path), Floor(floor_path, "floor128", GATHERED_WRITE),
            Program(os.path.basename(ours), "ours", [ours], ours=True),
            Program("classic", "motorola", [ours, "--syntax=motorola"], ours=True),
            Program("stack", "stack", [ours], ours=True)]
    if peers and shutil.which("dasm"):
        runs.append(Dasm("dasm", "dasm", []))
    if peers and cpu == "6800" and shutil.which("crasm"):
        runs.append(Program("crasm", "crasm", ["crasm", "-o", "prog.s19"], capture="prog.crasm.lst"))
    return runs


def measure_batch(runs, workdir, rounds):
    """One run of each to warm the page cache (ours first: its outputs size
    the floor), then `rounds` rounds of one counted run of each in turn."""
    ours = next(p for p in runs if p.ours)
    for program in [ours] + [p for p in runs if p is not ours]:
        if isinstance(program, Floor):
            program.sizes = (os.path.getsize(os.path.join(workdir, "PROG.LST")),
                             os.path.getsize(os.path.join(workdir, "PROG.OBJ")))
        program.timed_out = run_once(program, workdir) is None
    for _ in range(rounds):
        for program in runs:
            if program.timed_out:
                continue
            result = run_once(program, workdir)
            if result is None:
                program.timed_out = True
                program.runs = []
            else:
                program.runs.append(result)


def paired_ratio(numerators, denominators):
    """The median of the ratios of runs of the same round."""
    pairs = [a[0] / b[0] for a, b in zip(numerators, denominators) if b[0] > 0]
    return statistics.median(pairs) if pairs else None


def fastest_peer_runs(runs):
    """Round by round, the fastest peer's run."""
    peers = [p for p in runs if not p.ours and not isinstance(p, Floor) and p.runs and not p.timed_out]
    if not peers:
        return None
    return [min(round_runs, key=lambda r: r[0]) for round_runs in zip(*(p.runs for p in peers))]


def print_rows(cpu, size, runs):
    floor, gathered = runs[0], runs[1]
    ours = next(p for p in runs if p.ours)
    peer_runs = fastest_peer_runs(runs)
    for program in runs:
        if program.timed_out or not program.runs:
            print(f"{cpu:5} {program.name:8} {size:9} {'timeout':>9}")
            continue
        wall = statistics.median(r[0] for r in program.runs)
        user = statistics.median(r[1] for r in program.runs)
        system = statistics.median(r[2] for r in program.runs)
        peak = max(r[3] for r in program.runs) / 1024
        to_floor = "" if isinstance(program, Floor) else f"{paired_ratio(program.runs, floor.runs):7.2f}"
        to_gathered = "" if isinstance(program, Floor) else f"{paired_ratio(program.runs, gathered.runs):8.2f}"
        to_peer = ""
        if program.ours and peer_runs:
            to_peer = f"{paired_ratio(peer_runs, ours.runs):9.1f}"
        print(f"{cpu:5} {program.name:8} {size:9} {wall:9.3f} {user:7.3f} {system:7.3f} {size / wall:11.0f} "
              f"{peak:8.1f} {to_floor:>7} {to_gathered:>8} {to_peer:>9}")
    sys.stdout.flush()


def print_scaling(medians):
    """time(10 n) / time(n) for every program measured at both sizes."""
    lines = []
    for (cpu, name, size), wall in sorted(medians.items()):
        larger = medians.get((cpu, name, size * 10))
        if larger is not None:
            lines.append(f"{cpu:5} {name:8} {size * 10:>9} / {size:<9} {larger / wall:6.2f}")
    if lines:
        print()
        print("time of the larger program over the time of the smaller (linear: 10)")
        for line in lines:
            print(line)


def main():
    parser = argparse.ArgumentParser(description="asm685/asm68 against the I/O floor and the peer assemblers")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--repeats", type=int, default=5, help="counted rounds")
    parser.add_argument("--cpus", default="6805,6800")
    parser.add_argument("--no-peers", action="store_true", help="only ours and the floor")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    build = os.path.abspath(args.build)
    if not os.path.exists("/usr/bin/time"):
        sys.exit("/usr/bin/time is missing: apt-get install time")
    floor_path = os.path.join(build, "bench", "io_floor")
    if not os.access(floor_path, os.X_OK):
        sys.exit(f"no {floor_path}: build the project (cmake --build {build})")
    header = (f"{'cpu':5} {'program':8} {'lines':>9} {'median s':>9} {'user s':>7} {'sys s':>7} {'lines/s':>11} "
              f"{'peak MB':>8} {'x floor':>7} {'x fl128':>8} {'peer/ours':>9}")
    print(header)
    print("-" * len(header))
    medians = {}
    for cpu in args.cpus.split(","):
        for size in sizes:
            runs = lineup(cpu, build, floor_path, not args.no_peers)
            with tempfile.TemporaryDirectory() as workdir:
                for syntax in {program.syntax for program in runs}:
                    generate(cpu, syntax, size, os.path.join(workdir, Program("", syntax, []).source()))
                measure_batch(runs, workdir, max(1, args.repeats))
            print_rows(cpu, size, runs)
            for program in runs:
                if program.runs:
                    medians[(cpu, program.name, size)] = statistics.median(r[0] for r in program.runs)
    print_scaling(medians)


if __name__ == "__main__":
    main()
