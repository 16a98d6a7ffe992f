"""The module syntax that the generator accepts, and the errors it reports on a bad module."""

import unittest

from asn1gen.errors import ModuleError
from asn1gen.syntax import parse_module

from helpers import ModuleDir, module


def parse(body, header=""):
    return parse_module(module(body, header=header), "t.asn1")


class AcceptedSyntax(unittest.TestCase):
    def test_components_tags_and_presence(self):
        m = parse("""
            T ::= [APPLICATION 30] IMPLICIT SEQUENCE {
                a       INTEGER,
                b       [0] IMPLICIT OCTET STRING OPTIONAL,
                c       [PRIVATE 1] EXPLICIT BOOLEAN DEFAULT TRUE,
                d       [2] Other,
                e       SEQUENCE SIZE (1..8) OF INTEGER,
                ...
            }
        """)
        t = m.assignments[0]
        self.assertEqual(t.name, "T")
        self.assertEqual([(x.cls, x.number, x.mode) for x in t.type.tags],
                         [("APPLICATION", 30, "IMPLICIT")])
        comps = t.type.components
        self.assertEqual([c.name for c in comps], ["a", "b", "c", "d", "e"])
        self.assertEqual([c.optional for c in comps], [False, True, False, False, False])
        self.assertTrue(comps[2].default)
        self.assertEqual(comps[2].type.tags[0].cls, "PRIVATE")
        self.assertEqual(comps[2].type.tags[0].mode, "EXPLICIT")
        self.assertIsNone(comps[3].type.tags[0].mode)
        self.assertEqual(comps[3].type.ref, "Other")
        self.assertEqual(comps[4].type.kind, "SEQUENCE_OF")
        self.assertEqual(comps[4].type.element.kind, "INTEGER")

    def test_named_numbers_bits_and_sizes(self):
        m = parse("""
            E ::= ENUMERATED { a (3), b, c (0), d }
            I ::= INTEGER { low (-1), high (9) } (-1..9)
            B ::= BIT STRING { x (0), z (4), y (1) } (SIZE (12))
            S ::= IA5String (SIZE (1..64))
        """)
        e, i, b, s = (a.type for a in m.assignments)
        self.assertEqual([(n.name, n.value) for n in e.named],
                         [("a", 3), ("b", None), ("c", 0), ("d", None)])
        self.assertEqual([(n.name, n.value) for n in i.named], [("low", -1), ("high", 9)])
        self.assertEqual([n.name for n in b.named], ["x", "z", "y"])
        self.assertEqual(b.size, 12)
        self.assertEqual((s.kind, s.ref, s.size), ("STRING", "IA5String", None))

    def test_unnamed_components_and_open_types(self):
        m = parse("""
            R ::= SEQUENCE {
                invokeID    INTEGER,
                SEQUENCE { op INTEGER, result ANY DEFINED BY op OPTIONAL } OPTIONAL
            }
            J ::= CHOICE { INTEGER, NULL, [0] IMPLICIT Problem }
        """)
        r, j = m.assignments
        self.assertIsNone(r.type.components[1].name)
        inner = r.type.components[1].type
        self.assertEqual(inner.components[1].type.kind, "ANY")
        self.assertEqual(inner.components[1].type.defined_by, "op")
        self.assertEqual([c.name for c in j.type.components], [None, None, None])

    def test_a_choice_of_only_an_extension_marker_has_no_alternative(self):
        m = parse("Later ::= CHOICE { ... }")
        self.assertEqual(m.assignments[0].type.components, [])

    def test_header_imports_exports_and_comments(self):
        text = """
            -- a comment before the module
            Mod-one { iso(1) identified-organization(3) 12 } DEFINITIONS IMPLICIT TAGS ::=
            BEGIN
            EXPORTS A, B;
            IMPORTS X, Y FROM Mod-two { iso 1 } Z FROM Mod-three;
            /* a block /* nested */ comment */
            A ::= X -- inline -- -- and to the end of the line
            B ::= SEQUENCE { z Z }
            END
        """
        d = ModuleDir(self)
        path = d.write("one.asn1", text)
        with open(path) as f:
            m = parse_module(f.read(), path)
        self.assertEqual(m.name, "Mod-one")
        self.assertEqual(m.tag_default, "IMPLICIT")
        self.assertEqual([(i.symbols, i.module) for i in m.imports],
                         [(["X", "Y"], "Mod-two"), (["Z"], "Mod-three")])
        self.assertEqual([a.name for a in m.assignments], ["A", "B"])

    def test_annotations_attach_to_their_places(self):
        m = parse("""
            --# extern "some/header.h"
            H ::= OCTET STRING
            T ::= SEQUENCE {
                a INTEGER, --# held pointer
                b ANY DEFINED BY a OPTIONAL --# open Argument noassign
            }
        """, header="--# split 3\n--# embed-mandatory-lists\n")
        self.assertEqual([(a.key, a.args) for a in m.annots],
                         [("split", ["3"]), ("embed-mandatory-lists", [])])
        self.assertEqual([(a.key, a.args) for a in m.assignments[0].annots],
                         [("extern", ["some/header.h"])])
        comps = m.assignments[1].type.components
        self.assertEqual([(a.key, a.args) for a in comps[0].annots], [("held", ["pointer"])])
        self.assertEqual([(a.key, a.args) for a in comps[1].annots],
                         [("open", ["Argument", "noassign"])])


# (module text, line of the error, text the message must contain)
BAD_MODULES = [
    ("Mod DEFINITIONS ::= BEGIN\nT ::= INTEGER\n", 3, "module is not ended by END"),
    ("Mod DEFINITIONS ::= BEGIN\n/* open\nT ::= INTEGER\nEND\n", 2, "'/*' is not closed"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= INTEGER $\nEND\n", 2, "unexpected character '$'"),
    ("Mod DEFINITIONS ::= BEGIN\nx INTEGER ::= 5\nEND\n", 2, "value assignments are not"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= SEQUENCE {\n a INTEGER\n b INTEGER }\nEND\n", 4,
     "expected ',' or '}', found 'b'"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= SET { a INTEGER }\nEND\n", 2, "SET is not supported"),
    ("Mod DEFINITIONS AUTOMATIC TAGS ::= BEGIN\nEND\n", 1, "AUTOMATIC TAGS is not supported"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= CHOICE { a INTEGER OPTIONAL }\nEND\n", 2,
     "cannot be OPTIONAL"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= CHOICE { }\nEND\n", 2,
     "a CHOICE needs at least one alternative"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= INTEGER { a }\nEND\n", 2,
     "expected '(' and the number of 'a'"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= REAL\nEND\n", 2, "type 'REAL' is not supported"),
    ("Mod DEFINITIONS ::= BEGIN\n--# held pointer\nT ::= INTEGER\nEND\n", 2,
     "annotation 'held' belongs after a component"),
    ("Mod DEFINITIONS ::= BEGIN\n--# frobnicate\nT ::= INTEGER\nEND\n", 2,
     "unknown annotation 'frobnicate'"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= SEQUENCE { --# held pointer\n a INTEGER }\nEND\n", 2,
     "belongs after the component it describes"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= SEQUENCE { a INTEGER --# split 2\n}\nEND\n", 2,
     "annotation 'split' belongs between type assignments"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= INTEGER\n--# extern \"x.h\"\nEND\n", 3,
     "annotation 'extern' is not followed by a type assignment"),
    ("Mod DEFINITIONS ::= BEGIN\nT ::= INTEGER\nEND\nU ::= INTEGER\n", 4,
     "nothing may follow END"),
]


class BadModules(unittest.TestCase):
    def test_errors_name_file_line_and_fault(self):
        for text, line, message in BAD_MODULES:
            with self.subTest(message=message):
                with self.assertRaises(ModuleError) as cm:
                    parse_module(text, "bad.asn1")
                e = cm.exception
                self.assertEqual(e.file, "bad.asn1")
                self.assertEqual(e.line, line, str(e))
                self.assertIn(message, e.message)
                self.assertTrue(str(e).startswith(f"bad.asn1:{line}: error: "), str(e))


if __name__ == "__main__":
    unittest.main()
