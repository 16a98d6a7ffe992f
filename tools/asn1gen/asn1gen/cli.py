"""Command line: generate the C++ classes of one ASN.1 module."""

import argparse
import os
import sys

from .emit import ModuleEmitter
from .errors import ModuleError
from .model import Universe


def output_names(stem, split):
    sources = [f"{stem}.cpp"] if split == 1 else [f"{stem}_{i}.cpp" for i in range(1, split + 1)]
    return f"{stem}.h", sources


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def generate(module_path, search_dirs, source_root):
    """Returns (model, header text, source texts) for the module file."""
    universe = Universe(search_dirs or [os.path.dirname(os.path.abspath(module_path))],
                        source_root)
    model = universe.load_file(module_path)
    model.check()
    emitter = ModuleEmitter(model)
    return model, emitter.header(), emitter.sources()


def main(argv=None):
    ap = argparse.ArgumentParser(description="Generates the C++ classes of an ASN.1 module.")
    ap.add_argument("module", help="the module file (.asn1)")
    ap.add_argument("--source-root", required=True,
                    help="top of the source tree; include paths are relative to it")
    ap.add_argument("--out-dir", required=True, help="where the header and sources go")
    ap.add_argument("--search", action="append", default=[],
                    help="directory holding imported modules (default: the module's own)")
    ap.add_argument("--depfile", help="write the module files read, for the build tool")
    args = ap.parse_args(argv)
    try:
        model, header, sources = generate(args.module, args.search, args.source_root)
    except ModuleError as e:
        print(str(e), file=sys.stderr)
        return 1
    except OSError as e:
        print(f"{args.module}: error: {e}", file=sys.stderr)
        return 1
    os.makedirs(args.out_dir, exist_ok=True)
    hname, snames = output_names(model.stem, model.options["split"])
    write_if_changed(os.path.join(args.out_dir, hname), header)
    for name, text in zip(snames, sources):
        write_if_changed(os.path.join(args.out_dir, name), text)
    if args.depfile:
        target = os.path.abspath(os.path.join(args.out_dir, hname))
        deps = " ".join(p.replace(" ", "\\ ") for p in model.universe.files_read)
        write_if_changed(args.depfile, f"{target.replace(' ', chr(92) + ' ')}: {deps}\n")
    return 0
