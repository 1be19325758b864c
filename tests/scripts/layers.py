#!/usr/bin/env python3
"""Draws judge's include graph from its sources and checks its layers.

  layers.py JUDGE_DIR

The layers and what each links are read from JUDGE_DIR/CMakeLists.txt
(judge_layer(NAME ... LINKS ...)). Every #include "name" of a file in a
layer's folder is resolved to the layer folder that holds name; a file may
include only from its own layer or from a layer its layer links, directly or
through others. A module is a stem with its .h and .cpp; the graph of modules
must have no cycle. Also: judge/ holds only main.cpp and CMakeLists.txt
beside its folders. Prints each fault; exit status 1 when there is one.
"""
import re
import sys
from pathlib import Path


def layers_of(cmake_text):
    """{layer: set of layers it links directly}"""
    layers = {}
    for match in re.finditer(r"^judge_layer\(([a-z]+)(.*?)\)\n", cmake_text, re.S | re.M):
        name, rest = match.group(1), match.group(2)
        links = re.search(r"LINKS\s+([^)]*)", rest)
        words = links.group(1).split() if links else []
        layers[name] = {w[len("judge_"):] for w in words if w.startswith("judge_")}
    # Only the links between layers; judge_package_files and the like are not.
    return {name: links & layers.keys() for name, links in layers.items()}


def reachable(layers, start):
    seen, todo = set(), [start]
    while todo:
        for below in layers[todo.pop()]:
            if below not in seen:
                seen.add(below)
                todo.append(below)
    return seen


def main():
    judge = Path(sys.argv[1])
    layers = layers_of((judge / "CMakeLists.txt").read_text())
    faults = []
    for entry in judge.iterdir():
        if entry.is_file() and entry.name not in ("main.cpp", "CMakeLists.txt"):
            faults.append(f"{entry}: a file at the top of judge/, outside every layer")
        if entry.is_dir() and entry.name not in layers:
            faults.append(f"{entry}: a folder that is no layer of judge/CMakeLists.txt")
    home = {}  # header name -> layer
    for layer in layers:
        for header in (judge / layer).glob("*.h"):
            home[header.name] = layer
    edges = {}  # module "layer/stem" -> modules it includes
    for layer in layers:
        allowed = reachable(layers, layer) | {layer}
        for source in sorted((judge / layer).iterdir()):
            if source.suffix not in (".h", ".cpp"):
                continue
            module = f"{layer}/{source.stem}"
            for number, line in enumerate(source.read_text().splitlines(), 1):
                included = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if not included or included.group(1) not in home:
                    continue
                target_layer = home[included.group(1)]
                target = f"{target_layer}/{Path(included.group(1)).stem}"
                if target_layer not in allowed:
                    faults.append(f"{source}:{number}: includes {included.group(1)} of the layer "
                                  f"{target_layer}, which {layer} does not link")
                if target != module:
                    edges.setdefault(module, set()).add(target)
    # A cycle of modules, found by a depth-first walk.
    state = {}

    def walk(module, path):
        state[module] = "open"
        for target in sorted(edges.get(module, ())):
            if state.get(target) == "open":
                cycle = path[path.index(target):] + [target]
                faults.append("include cycle: " + " -> ".join(cycle))
            elif target not in state:
                walk(target, path + [target])
        state[module] = "done"

    for module in sorted(edges):
        if module not in state:
            walk(module, [module])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
