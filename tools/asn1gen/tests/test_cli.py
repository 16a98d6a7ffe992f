"""The command line: files written, the depfile, split sources, and errors on a bad module."""

import contextlib
import io
import os
import re
import unittest

from asn1gen.cli import main

from helpers import ModuleDir, module

BASE = module("""
    Code ::= [APPLICATION 21] IMPLICIT OCTET STRING
    Item ::= SEQUENCE { n INTEGER }
""", name="Base-module")

USER = module("""
    A ::= SEQUENCE { code Code, item Item OPTIONAL }
    B ::= SEQUENCE { x INTEGER }
    C ::= CHOICE { a A, b [0] IMPLICIT B }
    --# extern "hand/made.h"
    Made ::= OCTET STRING
    D ::= SEQUENCE { made Made, other Made OPTIONAL }
""", name="User-module", header="--# split 2\nIMPORTS Code, Item FROM Base-module;\n")


def read_depfile(text):
    """The target and the prerequisites of a one-rule depfile, read as make and ninja read it:
    words part at blanks that no backslash escapes."""
    words = [w.replace("\\ ", " ") for w in re.split(r"(?<!\\)\s+", text.strip())]
    if not words or not words[0].endswith(":"):
        raise ValueError(f"not a rule: {text!r}")
    return words[0][:-1], words[1:]


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.d = ModuleDir(self)
        self.base = self.d.write("base_module.asn1", BASE)
        self.user = self.d.write("user_module.asn1", USER)
        self.out = os.path.join(self.d.root, "out")

    def run_main(self, path):
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            rc = main([path, "--source-root", self.d.root, "--out-dir", self.out,
                       "--depfile", os.path.join(self.out, "m.d")])
        return rc, err.getvalue()

    def read(self, name):
        with open(os.path.join(self.out, name), encoding="utf-8") as f:
            return f.read()

    def test_writes_header_split_sources_and_depfile(self):
        rc, err = self.run_main(self.user)
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(sorted(os.listdir(self.out)),
                         ["m.d", "user_module.h", "user_module_1.cpp", "user_module_2.cpp"])
        header = self.read("user_module.h")
        # Held by value: the header includes the class; held by pointer: declared only.
        self.assertIn('#include "mods/base_module.h"', header)
        self.assertIn('#include "hand/made.h"', header)
        self.assertIn("class Item;", header)
        self.assertNotIn("class Made :", header)
        sources = self.read("user_module_1.cpp") + self.read("user_module_2.cpp")
        for cls in ("A", "B", "C", "D"):
            self.assertEqual(sources.count(f"AsnLen {cls}::BEncContent"), 1, cls)
        self.assertIn('#include "mods/user_module.h"', sources)
        target, deps = read_depfile(self.read("m.d"))
        self.assertEqual(target, os.path.join(self.out, "user_module.h"))
        self.assertEqual(sorted(deps), sorted([self.user, self.base]))

    def test_unchanged_output_is_not_rewritten(self):
        self.run_main(self.user)
        path = os.path.join(self.out, "user_module.h")
        os.utime(path, (1, 1))
        self.run_main(self.user)
        self.assertEqual(os.stat(path).st_mtime, 1)

    def test_bad_module_reports_file_and_line(self):
        bad = self.d.write("bad.asn1", module("T ::= SEQUENCE { a Unknown }"))
        rc, err = self.run_main(bad)
        self.assertEqual(rc, 1)
        self.assertEqual(err, f"{bad}:3: error: type 'Unknown' is not defined in module "
                              "'Test-module' and not imported\n")
        self.assertFalse(os.path.exists(os.path.join(self.out, "bad.h")))

    def test_missing_file_is_an_error(self):
        rc, err = self.run_main(os.path.join(self.d.dir, "absent.asn1"))
        self.assertEqual(rc, 1)
        self.assertIn("absent.asn1: error:", err)


if __name__ == "__main__":
    unittest.main()
