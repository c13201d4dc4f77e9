#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The include graph of src/, drawn from the code, and its checks.

    tools/include_graph.py                 # the folder graph as Mermaid
    tools/include_graph.py --modules       # every module and its includes
    tools/include_graph.py --check         # exit 1 on an upward include or a cycle
    tools/include_graph.py --check-doc FILE  # also: FILE embeds the current graph

A module is a header and its source file (scan/scanner.h and scanner.cpp);
an include of a module's header by another module is an arrow between the
two. The folders form layers, lowest first (LAYERS below): an arrow may
stay in its folder or go down, never up, and no chain of arrows between
modules may come back to where it started, so that no two files call each
other.
"""
import argparse
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")

# The layers, lowest first. Folders on one line share a layer and may not
# include each other; a folder of a later line may include every folder of
# the lines before.
LAYERS = [
    ["platform"],
    ["core"],
    ["symbols"],
    ["scan"],
    ["output"],
    ["statements"],
    ["targets"],
    ["driver"],
    ["programs"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
BEGIN = "<!-- include graph: begin (tools/include_graph.py) -->"
END = "<!-- include graph: end -->"


def folder_of(module):
    return module.split("/")[0]


def layer_of(folder):
    for rank, folders in enumerate(LAYERS):
        if folder in folders:
            return rank
    return None


def read_modules():
    """{module: set of modules it includes}, over every file under src/."""
    graph = {}
    for directory, _, files in os.walk(ROOT):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, ROOT).replace(os.sep, "/")
            module = os.path.splitext(relative)[0]
            targets = graph.setdefault(module, set())
            with open(path, encoding="utf-8") as source:
                for included in INCLUDE.findall(source.read()):
                    if os.path.exists(os.path.join(ROOT, included)):
                        other = os.path.splitext(included)[0]
                        if other != module:
                            targets.add(other)
    return graph


def upward_arrows(graph):
    found = []
    for module, targets in sorted(graph.items()):
        for other in sorted(targets):
            here, there = layer_of(folder_of(module)), layer_of(folder_of(other))
            if here is None or there is None:
                found.append(f"{module} -> {other}: a folder that no layer names")
            elif there > here or (there == here and folder_of(module) != folder_of(other)):
                found.append(f"{module} -> {other}: {folder_of(module)} may not include {folder_of(other)}")
    return found


def cycles(graph):
    """The strongly connected groups of more than one module (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(module):
        index[module] = low[module] = len(index)
        stack.append(module)
        on_stack.add(module)
        for other in sorted(graph.get(module, ())):
            if other not in index:
                visit(other)
                low[module] = min(low[module], low[other])
            elif other in on_stack:
                low[module] = min(low[module], index[other])
        if low[module] == index[module]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == module:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for module in sorted(graph):
        if module not in index:
            visit(module)
    return groups


def folder_graph(graph):
    """Mermaid text of the folders, top layer first, each arrow with the
    number of module arrows behind it."""
    counts = {}
    for module, targets in graph.items():
        for other in targets:
            a, b = folder_of(module), folder_of(other)
            if a != b:
                counts[(a, b)] = counts.get((a, b), 0) + 1
    lines = ["```mermaid", "flowchart TD"]
    for folders in reversed(LAYERS):
        for folder in folders:
            lines.append(f"    {folder}[{folder}/]")
    order = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
    for (a, b), count in sorted(counts.items(), key=lambda item: (-order[item[0][0]], order[item[0][1]])):
        lines.append(f"    {a} -->|{count}| {b}")
    lines.append("```")
    return "\n".join(lines)


def module_listing(graph):
    lines = []
    for module in sorted(graph, key=lambda m: (layer_of(folder_of(m)), m)):
        lines.append(f"{module}: {' '.join(sorted(graph[module])) or '-'}")
    return "\n".join(lines)


def embedded_graph(path):
    with open(path, encoding="utf-8") as doc:
        text = doc.read()
    if BEGIN not in text or END not in text:
        return None
    return text.split(BEGIN, 1)[1].split(END, 1)[0].strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--modules", action="store_true", help="list every module and what it includes")
    parser.add_argument("--check", action="store_true", help="fail on an upward include or a cycle")
    parser.add_argument("--check-doc", metavar="FILE", help="also fail unless FILE embeds the current graph")
    args = parser.parse_args()
    graph = read_modules()
    if not (args.check or args.check_doc):
        print(module_listing(graph) if args.modules else folder_graph(graph))
        return 0
    faults = upward_arrows(graph)
    faults += ["a cycle: " + " -> ".join(group) for group in cycles(graph)]
    if args.check_doc:
        embedded = embedded_graph(args.check_doc)
        if embedded != folder_graph(graph):
            faults.append(f"{args.check_doc} does not embed the current graph between its markers: "
                          "paste the output of tools/include_graph.py there")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(graph)} modules in {len(LAYERS)} layers: no include goes up, no cycle")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
