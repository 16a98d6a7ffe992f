"""The layering check over small trees of its own and over a copy of the provider's folders."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import check_layers  # noqa: E402

SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class TreeTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check_layers_")
        self.addCleanup(shutil.rmtree, self.root)

    def write(self, path, *includes):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write("// a file of the tree\n")
            for target in includes:
                f.write(f'#include "{target}"\n')


class IncludeTableTest(TreeTest):
    # (including file, included path, holds)
    CASES = [
        # inside the provider, lowest first: diagnostics, store, engine, csta, tspi
        ("TSP/Revi_3de/engine/a.cpp", "TSP/Revi_3de/engine/b.h", True),
        ("TSP/Revi_3de/engine/a.cpp", "TSP/Revi_3de/store/b.h", True),
        ("TSP/Revi_3de/engine/a.cpp", "TSP/Revi_3de/diagnostics/b.h", True),
        ("TSP/Revi_3de/tspi/a.cpp", "TSP/Revi_3de/csta/b.h", True),
        ("TSP/Revi_3de/csta/a.h", "TSP/Revi_3de/engine/b.h", True),
        ("TSP/Revi_3de/engine/a.cpp", "TSP/Revi_3de/tspi/b.h", False),
        ("TSP/Revi_3de/engine/a.cpp", "TSP/Revi_3de/csta/b.h", False),
        ("TSP/Revi_3de/store/a.cpp", "TSP/Revi_3de/engine/b.h", False),
        ("TSP/Revi_3de/diagnostics/a.cpp", "TSP/Revi_3de/store/b.h", False),
        ("TSP/Revi_3de/csta/a.cpp", "TSP/Revi_3de/tspi/b.h", False),
        # a provider path outside its folders is no folder to include
        ("TSP/Revi_3de/tspi/a.cpp", "TSP/Revi_3de/b.h", False),
        # test code of a folder: its own and lower folders, and the shared test tools
        ("TSP/Revi_3de/tspi/tests/a_test.cpp", "TSP/Revi_3de/engine/tests/fake.h", True),
        ("TSP/Revi_3de/engine/tests/a_test.cpp", "testing/support/b.h", True),
        ("TSP/Revi_3de/engine/tests/a_test.cpp", "TSP/Revi_3de/tspi/b.h", False),
        ("TSP/Revi_3de/csta/fuzz/a.cpp", "TSP/Revi_3de/tspi/tests/b.h", False),
        ("TSP/Revi_3de/engine/a.cpp", "testing/support/b.h", False),
        # from outside, the provider is one folder of its layer
        ("TSP/Revi_3de/store/a.cpp", "config/b.h", True),
        ("TSP/Revi_3de/diagnostics/a.cpp", "platform/b.h", True),
        ("TSP/Revi_3de_UI/a.cpp", "TSP/Revi_3de/store/b.h", True),
        ("Rodo/a.cpp", "TSP/Revi_3de/diagnostics/b.h", False),
        ("TSP/Revi_3de/engine/a.cpp", "TSP/Revi_3de_UI/b.h", False),
        ("bench/a.cpp", "TSP/Revi_3de/tspi/b.h", True),
        # the user-interface part of the platform sits above the rest of it
        ("platform/ui/a.cpp", "platform/b.h", True),
        ("platform/a.cpp", "platform/ui/b.h", False),
        ("controls/a.cpp", "platform/ui/b.h", True),
        ("TSP/Revi_3de_UI/a.cpp", "platform/ui/b.h", True),
        # the layers of the tree as before
        ("csta/a.cpp", "platform/b.h", True),
        ("platform/a.cpp", "csta/b.h", False),
        ("Asn1/a.cpp", "config/b.h", False),
    ]

    def test_each_include_holds_or_fails_by_the_layers(self):
        for source, target, holds in self.CASES:
            with self.subTest(source=source, target=target):
                root = tempfile.mkdtemp(dir=self.root)
                full = os.path.join(root, source)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(f'#include "{target}"\n')
                faults = check_layers.check(root)
                if holds:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertTrue(faults[0].startswith(f"{source}:1: "), faults[0])


class ProviderFolderTest(TreeTest):
    def test_a_provider_file_outside_its_folders_fails(self):
        self.write("TSP/Revi_3de/engine/a.cpp")
        self.write("TSP/Revi_3de/loose.cpp")
        self.write("TSP/Revi_3de/other/b.h")
        self.assertEqual(sorted(check_layers.check(self.root)), [
            "TSP/Revi_3de/loose.cpp: lies in none of the folders of TSP/Revi_3de",
            "TSP/Revi_3de/other/b.h: lies in none of the folders of TSP/Revi_3de",
        ])

    def test_a_planted_include_of_the_exports_in_the_engine_fails(self):
        provider = os.path.join(SOURCE_ROOT, "TSP", "Revi_3de")
        copy = os.path.join(self.root, "TSP", "Revi_3de")
        shutil.copytree(provider, copy, ignore=shutil.ignore_patterns("corpus"))
        self.assertEqual(check_layers.check(self.root), [])
        engine = os.path.join(copy, "engine")
        tspi = os.path.join(copy, "tspi")
        victim = sorted(f for f in os.listdir(engine) if f.endswith(".cpp"))[0]
        export = sorted(f for f in os.listdir(tspi) if f.endswith(".h"))[0]
        with open(os.path.join(engine, victim), "a", encoding="utf-8") as f:
            f.write(f'#include "TSP/Revi_3de/tspi/{export}"\n')
        faults = check_layers.check(self.root)
        self.assertEqual(len(faults), 1, faults)
        self.assertIn(f"TSP/Revi_3de/engine/{victim}:", faults[0])
        self.assertIn(f"includes TSP/Revi_3de/tspi/{export} of TSP/Revi_3de/tspi", faults[0])


if __name__ == "__main__":
    unittest.main()
