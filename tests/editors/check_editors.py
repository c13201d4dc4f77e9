#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the editor files and the bash completion against the real programs.

- The VS Code files parse as JSON; the grammar's regular expressions compile
  and colour sample lines of both layouts as intended (a small tokenizer
  that picks, like a TextMate engine, the earliest match, the first pattern
  on a tie); the problem matcher's expression takes every line of real +G
  output of the built asm685 (an error without a column, a warning with
  one), and the manual's tasks.json uses the same expression.
- Vim (when a Vim with +syntax is installed) loads the syntax, detection and
  file-type files without an error and colours a sample as intended.
- The bash completion offers the program's options, its switches and only
  .asm files and directories.

usage: check_editors.py ROOT ASM685
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT, ASM685 = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
VSCODE = os.path.join(ROOT, "editors", "vscode")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def load_json(*parts):
    path = os.path.join(*parts)
    with open(path, encoding="utf-8") as f:
        return json.load(f)


# --- VS Code: the grammar ----------------------------------------------------

grammar = load_json(VSCODE, "syntaxes", "asm68.tmLanguage.json")
package = load_json(VSCODE, "package.json")
load_json(VSCODE, "language-configuration.json")
tasks = load_json(VSCODE, "tasks.json")


def rules(patterns):
    """The grammar's rules in order, includes resolved."""
    for rule in patterns:
        if "include" in rule:
            yield from rules([grammar["repository"][rule["include"][1:]]])
        elif "match" in rule or "begin" in rule:
            yield rule
        else:
            yield from rules(rule["patterns"])


for rule in rules(grammar["patterns"]):
    for key in ("match", "begin", "end"):
        if key in rule:
            try:
                rule["_" + key] = re.compile(rule[key])
            except re.error as error:
                failures.append(f"grammar: {rule[key]!r} does not compile: {error}")
if failures:
    sys.exit("\n".join(failures))


def tokens(line):
    """(scope, text) of each token and each named capture in one line."""
    found = []
    pos = 0
    top = list(rules(grammar["patterns"]))
    while pos < len(line):
        best = None
        for rule in top:
            m = rule.get("_match", rule.get("_begin")).search(line, pos)
            if m and m.end() > m.start() and (best is None or m.start() < best[1].start()):
                best = (rule, m)
        if best is None:
            break
        rule, m = best
        end = m.end()
        if "_begin" in rule:
            closing = rule["_end"].search(line, end)
            end = closing.end() if closing else len(line)
        if "name" in rule:
            found.append((rule["name"], line[m.start():end]))
        for group, capture in rule.get("captures", {}).items():
            if m.group(int(group)) is not None:
                found.append((capture["name"], m.group(int(group))))
        pos = end
    return found


SAMPLES = [  # line, the (scope, text) pairs it must give
    ("START:  LDA     #$FF            ; native", [
        ("entity.name.label.asm68", "START"), ("keyword.mnemonic.asm68", "LDA"),
        ("keyword.operator.mode.asm68", "#"), ("constant.numeric.hex.asm68", "$FF"),
        ("comment.line.semicolon.asm68", "; native")]),
    ("        .DB     10, 0AH, 0x0A, H'0A, 12Q, 1010B, 'A', \"a;b\\n\"", [
        ("keyword.directive.asm68", ".DB"), ("constant.numeric.asm68", "10"),
        ("constant.numeric.hex.asm68", "0AH"), ("constant.numeric.hex.asm68", "0x0A"),
        ("constant.numeric.prefixed.asm68", "H'0A"), ("constant.numeric.asm68", "12Q"),
        ("constant.numeric.asm68", "1010B"), ("string.quoted.single.asm68", "'A'"),
        ("string.quoted.double.asm68", "\"a;b\\n\"")]),
    ("        LDX     TABLE,X         ; indexed", [("variable.language.register.asm68", "X")]),
    ("        .EQU    MASK, 1 SHL 4 & $0F", [
        ("keyword.directive.asm68", ".EQU"), ("keyword.operator.word.asm68", "SHL"),
        ("keyword.operator.asm68", "&")]),
    ("* a classic comment line", [("comment.line.asterisk.asm68", "* a classic comment line")]),
    ("LOOP    LDAA    #%1010          classic label", [
        ("entity.name.label.asm68", "LOOP"), ("keyword.mnemonic.asm68", "LDAA"),
        ("constant.numeric.binary.asm68", "%1010")]),
    ("NOP", [("keyword.mnemonic.asm68", "NOP")]),
    ("        FCB     @17,$1F", [
        ("keyword.directive.classic.asm68", "FCB"), ("constant.numeric.octal.asm68", "@17")]),
    ("MSG     FCC     /HELLO; WORLD/", [
        ("entity.name.label.asm68", "MSG"), ("keyword.directive.classic.asm68", "FCC"),
        ("string.unquoted.asm68", "HELLO; WORLD")]),
    ("        ORG     $F800", [("keyword.directive.classic.asm68", "ORG")]),
]
for line, expected in SAMPLES:
    got = tokens(line)
    for pair in expected:
        check(pair in got, f"grammar: {line!r} should give {pair}, gives {got}")
check(("entity.name.label.asm68", "NOP") not in tokens("NOP"), "grammar: a mnemonic in column 1 is taken for a label")

# --- VS Code: the problem matcher against real +G output -----------------------

patterns = {p["name"]: p for p in package["contributes"]["problemPatterns"]}
matchers = {m["name"]: m for m in package["contributes"]["problemMatchers"]}
matcher = matchers.get("asm68")
check(matcher is not None and matcher["pattern"] == "$asm68", "package.json: no problem matcher asm68 using $asm68")
pattern = patterns["asm68"]
regexp = re.compile(pattern["regexp"])
check(tasks["tasks"][0]["problemMatcher"] == "$asm68", "tasks.json: the task does not use $asm68")

with open(os.path.join(ROOT, "docs", "manual.md"), encoding="utf-8") as f:
    manual = f.read()
block = re.search(r"```json\n(.*?)```", manual, re.S)
check(block is not None, "manual: no json block (the VS Code task)")
if block:
    manual_pattern = json.loads(block.group(1))["tasks"][0]["problemMatcher"]["pattern"]
    check(manual_pattern["regexp"] == pattern["regexp"],
          "manual: the task's expression differs from editors/vscode/package.json's")

with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "bad.asm"), "w", newline="") as f:
        f.write("        BRA     FAR\r\n        FOO\r\n        .ORG    $0200\r\nFAR:    NOP\r\n")
    run = subprocess.run([ASM685, "+G", "bad.asm"], cwd=work, stdin=subprocess.DEVNULL,
                         capture_output=True, text=True)
    lines = run.stderr.splitlines()
    check(len(lines) == 2, f"asm685 +G: expected two diagnostics on standard error, got {lines}")
    wanted = [("bad.asm", "1", None, "error", "attempt to branch out of bounds"),
              ("bad.asm", "2", "11", "warning", "undefined opcode")]
    for line in lines:
        m = regexp.match(line)
        check(m is not None, f"problem matcher: {line!r} does not match")
        if m:
            got = tuple(m.group(pattern[k]) for k in ("file", "line", "column", "severity", "message"))
            check(got in wanted, f"problem matcher: {line!r} gives {got}")

# --- Vim ---------------------------------------------------------------------

vim = shutil.which("vim")
version = subprocess.run([vim, "--version"], capture_output=True, text=True).stdout if vim else ""
if "+syntax" not in version:
    print("check_editors: no Vim with +syntax (package vim): the Vim files not tried")
else:
    with tempfile.TemporaryDirectory() as work:
        sample = os.path.join(work, "t.asm")
        with open(sample, "w") as f:
            f.write("START:  LDA     #$FF    ; c\n* classic\nLOOP    FCB     %101,@7\n        .DB     \"s\"\n")
        out = os.path.join(work, "out")
        probes = [(1, 1), (1, 9), (1, 18), (1, 25), (2, 1), (3, 1), (3, 9), (3, 17), (3, 22), (4, 9), (4, 17)]
        expression = "[&filetype, &errorformat != ''] + map(%s, 'synIDattr(synID(v:val[0], v:val[1], 1), \"name\")')" % (
            json.dumps([list(p) for p in probes]))
        result = subprocess.run(
            [vim, "-N", "-u", "NONE", "-i", "NONE", "-es",
             "--cmd", "set rtp^=" + os.path.join(ROOT, "editors", "vim"),
             "-c", "filetype plugin on", "-c", "syntax on", "-c", "edit " + sample,
             "-c", "call writefile(map(" + expression + ", 'string(v:val)'), '" + out + "')",
             "-c", "qa!"],
            stdin=subprocess.DEVNULL, capture_output=True, text=True)
        check(result.returncode == 0, f"vim: exit status {result.returncode}: {result.stdout}{result.stderr}")
        got = open(out).read().split("\n") if os.path.exists(out) else []
        wanted = ["'asm68'", "1", "'asm68Label'", "'asm68Mnemonic'", "'asm68Number'", "'asm68Comment'",
                  "'asm68Comment'", "'asm68ClassicLabel'", "'asm68ClassicDirective'", "'asm68Number'",
                  "'asm68Number'", "'asm68Directive'", "'asm68String'"]
        check(got[:len(wanted)] == wanted, f"vim: expected {wanted}, got {got}")

# --- bash completion ------------------------------------------------------------

with tempfile.TemporaryDirectory() as work:
    for name in ("a.asm", "B.ASM", "c.txt"):
        open(os.path.join(work, name), "w").close()
    os.mkdir(os.path.join(work, "src"))
    script = ('source "$1"; shift; for word in "$@"; do COMP_WORDS=(asm685 "$word"); COMP_CWORD=1; '
              '_asm68_complete; echo "$word:$(printf "%s\\n" "${COMPREPLY[@]}" | sort | tr "\\n" " ")"; done')
    env = dict(os.environ, LC_ALL="C",
               PATH=os.path.dirname(ASM685) + os.pathsep + os.environ.get("PATH", ""))
    result = subprocess.run(["bash", "-c", script, "_", os.path.join(ROOT, "completion", "asm685"),
                             "--", "--v", "+A", ""], cwd=work, env=env, capture_output=True, text=True)
    got = dict(line.split(":", 1) for line in result.stdout.splitlines())
    check(result.returncode == 0 and len(got) == 4, f"bash completion: {result.stdout}{result.stderr}")
    options = got.get("--", "").split()
    check("--help" in options and "--version" in options, f"bash completion: -- offers {options}")
    check(got.get("--v") == "--version ", f"bash completion: --v offers {got.get('--v')}")
    check(got.get("+A") == "+A +AI +AM ", f"bash completion: +A offers {got.get('+A')}")
    check(got.get("") == "B.ASM a.asm src ", f"bash completion: an empty word offers {got.get('')}")

if failures:
    sys.exit("\n".join(failures))
print("check_editors: the VS Code files, the problem matcher, the Vim files and the bash completion are right")
