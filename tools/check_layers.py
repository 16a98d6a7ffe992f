#!/usr/bin/env python3
"""Checks that no lower layer of the tree includes a higher one.

Reads every C++ source, header and ASN.1 module of the tree and each include in it (for an
ASN.1 module, the headers of its hand-written classes, `--# extern "path"`), and fails when a
folder includes a folder of a higher layer or of another folder of its own layer. A folder with
layers of its own (the provider) is held to them inside it the same way, and each of its files
lies in one of its layers' folders. Test code (`tests/`, `fuzz/` folders) may in addition use
the shared test tools of `testing/`; product code never includes test tools.

    tools/check_layers.py [source-root]
"""

import os
import re
import sys

# The layers, lowest first. A folder includes only its own layer's folder and lower layers.
LAYERS = [
    ["platform"],                                      # our layer over the Windows facilities
    ["platform/ui"],                                   # the class library's user interface on Qt
    ["csta"],                                          # the CSTA codec
    ["Asn1", "config"],                                # the link server, the configuration base
    ["Rodo", "controls"],                              # the service and its link client, UI controls
    ["TSP/Revi_3de"],                                  # the provider, whose switch links use the link client
    ["TSP/Revi_3de_UI", "RodoUI", "Dexmig", "Regmirra", "SetupExe32vs64"],  # UIs and tools
]
# Folders layered inside, lowest first, by sub-folder. From outside, each is one folder of its
# layer above; inside, a sub-folder includes only its own and lower sub-folders.
INNER_LAYERS = {
    "TSP/Revi_3de": [
        ["diagnostics"],  # the event log, the trace, the checked formatting
        ["store"],        # the configuration store, the registry, the database behind it
        ["engine"],       # the provider's state, its switch links, the requests it sends
        ["csta"],         # what the switch's messages do to the provider's state
        ["tspi"],         # the TSPI exports and the module
    ],
}
# Test tooling and benchmarks: they may include every layer; no product folder includes them.
TOOLING = ["testing", "bench", "tools"]

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc", ".in", ".asn1")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
EXTERN = re.compile(r'^\s*--#\s*extern\s+"([^"]+)"')


def folder_of(path):
    """The layered folder (or tooling folder) that a path from the source root lies in (the
    longest one that holds it: "platform/ui" before "platform"); inside a folder with layers of
    its own, the sub-folder ("TSP/Revi_3de/engine")."""
    holders = [f for layer in LAYERS for f in layer if path == f or path.startswith(f + "/")]
    if holders:
        f = max(holders, key=len)
        inner = INNER_LAYERS.get(f)
        if inner:
            sub = path[len(f) + 1:].split("/", 1)[0]
            if any(sub in l for l in inner):
                return f"{f}/{sub}"
        return f
    top = path.split("/", 1)[0]
    return top if top in TOOLING else None


def outer_of(folder):
    """The folder of the top layers that folder is, or lies inside."""
    for outer in INNER_LAYERS:
        if folder.startswith(outer + "/"):
            return outer
    return folder


def level_of(folder, layers=LAYERS):
    for i, layer in enumerate(layers):
        if folder in layer:
            return i
    return None


def inner_level_of(folder):
    outer = outer_of(folder)
    if outer == folder:
        return None
    return level_of(folder[len(outer) + 1:], INNER_LAYERS[outer])


def is_test_code(path):
    parts = path.split("/")[:-1]
    return "tests" in parts or "fuzz" in parts


def allowed(src_folder, dst_folder, test_code):
    if dst_folder is None or dst_folder == src_folder:
        return True
    if src_folder in TOOLING:
        return True
    if dst_folder in TOOLING:
        return test_code and dst_folder == "testing"
    src_outer, dst_outer = outer_of(src_folder), outer_of(dst_folder)
    if src_outer == dst_outer:
        src, dst = inner_level_of(src_folder), inner_level_of(dst_folder)
        return src is not None and dst is not None and dst < src
    src, dst = level_of(src_outer), level_of(dst_outer)
    return dst < src


def includes(path):
    pattern = EXTERN if path.endswith(".asn1") else INCLUDE
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = pattern.match(line)
            if m:
                yield number, m.group(1)


def check(root):
    faults = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
        dirnames[:] = sorted(d for d in dirnames
                             if not d.startswith(".") and not d.startswith("build")
                             and d != "__pycache__")
        for name in sorted(filenames):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = name if rel_dir == "." else f"{rel_dir}/{name}"
            src = folder_of(rel)
            if src is None:
                continue
            if src in INNER_LAYERS:
                faults.append(f"{rel}: lies in none of the folders of {src}")
                continue
            for number, target in includes(os.path.join(root, rel)):
                dst = folder_of(target)
                if not allowed(src, dst, is_test_code(rel)):
                    faults.append(f"{rel}:{number}: {src} includes {target} of {dst}, "
                                  "a folder it must not depend on")
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layering")
        return 1
    print("layering holds")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
