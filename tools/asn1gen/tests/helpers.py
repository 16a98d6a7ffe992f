"""Modules written to a temporary directory for the generator's tests."""

import os
import tempfile
import textwrap

from asn1gen.model import Universe


class ModuleDir:
    """A temporary source tree holding module files; closes with the test. Its path holds a
    space, as a checkout's or a temporary folder's may."""

    def __init__(self, test):
        self._tmp = tempfile.TemporaryDirectory(prefix="asn1gen test ")
        test.addCleanup(self._tmp.cleanup)
        self.root = self._tmp.name
        self.dir = os.path.join(self.root, "mods")
        os.makedirs(self.dir)

    def write(self, filename, text):
        path = os.path.join(self.dir, filename)
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text).lstrip("\n"))
        return path

    def load(self, filename):
        universe = Universe([self.dir], self.root)
        model = universe.load_file(os.path.join(self.dir, filename))
        model.check()
        return model


def module(body, name="Test-module", header=""):
    """The text of a module with the given assignments."""
    return f"{name} DEFINITIONS ::=\nBEGIN\n{header}{textwrap.dedent(body)}\nEND\n"
