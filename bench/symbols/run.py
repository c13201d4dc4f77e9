#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Symbol table benchmark: the cost of one label definition as the table grows.

    bench/symbols/run.py [--program PATH] [--counts 10000,200000] [--repeats N] [--listing]

For each count it writes two sources of one label per line: every label with
the prefix L (L000001:, L000002:, ... all in one bucket of the table) and the
same number spread over all first letters (B000001:, C000002:, ...). Each is
assembled with asm685 -L (no listing) in a scratch directory; the best of N
wall times is printed with the time per label, gross and net of the run of an
empty source (start-up, banner, summary). --listing assembles with the listing
as well, which adds the sorted symbol table pages.
"""
import argparse
import os
import string
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def write_source(path, count, spread):
    letters = string.ascii_uppercase
    with open(path, "w", newline="") as out:
        for i in range(1, count + 1):
            first = letters[i % len(letters)] if spread else "L"
            out.write(f"{first}{i:06d}:\r\n")


def best_time(program, arguments, workdir, repeats):
    best = None
    for _ in range(repeats):
        start = time.perf_counter()
        done = subprocess.run([program] + arguments, cwd=workdir, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
        elapsed = time.perf_counter() - start
        if done.returncode != 0 or " 0 Errors detected" not in done.stdout:
            sys.exit(f"{program} {' '.join(arguments)} failed:\n{done.stdout}{done.stderr}")
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "src", "asm685"))
    parser.add_argument("--counts", default="10000,200000")
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--listing", action="store_true", help="also assemble with the listing")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit(f"no program {program}: build it first (cmake -S . -B build && cmake --build build)")

    modes = [("-L", ["-L", "T"])]
    if args.listing:
        modes.append(("listing", ["T"]))
    per_label = {mode: [] for mode, _ in modes}
    with tempfile.TemporaryDirectory() as workdir:
        write_source(os.path.join(workdir, "T.ASM"), 0, False)
        baseline = {mode: best_time(program, arguments, workdir, args.repeats) for mode, arguments in modes}
        for mode, seconds in baseline.items():
            print(f"empty source, {mode}: {seconds * 1e3:.1f} ms")
        print(f"{'labels':>8} {'names':<8} {'run':<8} {'total ms':>9} {'ns/label':>9} {'net ns/label':>13}")
        for count in [int(c) for c in args.counts.split(",")]:
            for spread in (False, True):
                write_source(os.path.join(workdir, "T.ASM"), count, spread)
                for mode, arguments in modes:
                    seconds = best_time(program, arguments, workdir, args.repeats)
                    ns = seconds * 1e9 / count
                    net = (seconds - baseline[mode]) * 1e9 / count
                    per_label[mode].append((ns, net))
                    names = "spread" if spread else "prefix L"
                    print(f"{count:>8} {names:<8} {mode:<8} {seconds * 1e3:>9.1f} {ns:>9.0f} {net:>13.0f}",
                          flush=True)
    for mode, values in per_label.items():
        gross = [v[0] for v in values]
        net = [v[1] for v in values]
        print(f"{mode}: slowest / fastest time per label = {max(gross) / min(gross):.2f} gross, "
              f"{max(net) / min(net):.2f} net")


if __name__ == "__main__":
    main()
