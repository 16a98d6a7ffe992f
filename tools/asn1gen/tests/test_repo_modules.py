"""The modules of the codec: each one generates, and no two of them define the same class (all
classes share one namespace)."""

import glob
import os
import unittest

from asn1gen.emit import ModuleEmitter
from asn1gen.model import Universe

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
MODULE_DIR = os.path.join(ROOT, "csta", "asn1")


class CodecModules(unittest.TestCase):
    def test_every_module_generates_and_class_names_are_unique(self):
        files = sorted(glob.glob(os.path.join(MODULE_DIR, "*.asn1")))
        self.assertTrue(files)
        universe = Universe([MODULE_DIR], ROOT)
        owner = {}
        for path in files:
            with self.subTest(module=os.path.basename(path)):
                model = universe.load_file(path)
                model.check()
                emitter = ModuleEmitter(model)
                emitter.header()
                emitter.sources()
                names = [td.cname for td in emitter.order]
                names += [td.cname for td in model.defs.values() if td.kind in ("alias", "list")]
                names += [td.cname for td in model.defs.values() if td.extern_header]
                for name in names:
                    other = owner.setdefault(name, model.name)
                    if other != model.name and not self.is_same_extern(universe, name):
                        self.fail(f"class '{name}' is defined by both '{other}' and "
                                  f"'{model.name}'")

    @staticmethod
    def is_same_extern(universe, name):
        # Several modules may each declare the same hand-written class.
        heads = {td.extern_header for m in universe._loaded.values() for td in m.defs.values()
                 if td.cname == name}
        return len(heads) == 1 and None not in heads


if __name__ == "__main__":
    unittest.main()
