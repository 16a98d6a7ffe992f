"""Resolution of modules: names of inner types, storage, tags, error sites and semantic errors."""

import unittest

from asn1gen.errors import ModuleError

from helpers import ModuleDir, module


class Resolved(unittest.TestCase):
    def load(self, body, header="", others=()):
        d = ModuleDir(self)
        for name, text in others:
            d.write(name, text)
        d.write("main.asn1", module(body, header=header))
        return d.load("main.asn1")

    def test_inner_types_take_their_holders_name(self):
        m = self.load("""
            Holder ::= SEQUENCE {
                a   CHOICE { x INTEGER, y NULL },
                b   SEQUENCE { z INTEGER },
                c   CHOICE { x INTEGER, y NULL },
                d   ENUMERATED { on (1) },
                e   [1] IMPLICIT ENUMERATED { off (0) },
                f   BIT STRING { bit (0) },
                g   SEQUENCE OF SEQUENCE { h INTEGER },
                i   INTEGER { one (1) },
                j   CHOICE { k INTEGER } --# name Chosen
            }
            List ::= SEQUENCE OF SEQUENCE {
                p   [0] CHOICE { q INTEGER },
                r   [1] CHOICE { s INTEGER }
            }
        """)
        names = {mem.name: mem.use.cxx() for mem in m.defs["Holder"].members()}
        self.assertEqual(names, {
            "a": "HolderChoice", "b": "HolderSeq", "c": "HolderChoice1", "d": "HolderEnum",
            "e": "HolderEnum1", "f": "HolderBits", "g": "AsnList<HolderSeq1>",
            "i": "HolderInt", "j": "Chosen"})
        seq = m.defs["List"].as_use(None).elem.td
        self.assertEqual(seq.cname, "ListSeq")
        self.assertEqual([x.use.cxx() for x in seq.members()], ["ListSeqChoice", "ListSeqChoice1"])

    def test_storage_of_components(self):
        body = """
            Col ::= ENUMERATED { red (0) }
            Oct ::= [APPLICATION 21] IMPLICIT OCTET STRING
            Inner ::= SEQUENCE { x INTEGER }
            T ::= SEQUENCE {
                int     INTEGER,
                col     Col,
                oct     Oct,
                bits    BIT STRING,
                opt     INTEGER OPTIONAL,
                dflt    BOOLEAN DEFAULT TRUE,
                seq     Inner,
                list    SEQUENCE OF INTEGER,
                forced  Inner, --# held embedded
                ptr     INTEGER --# held pointer
            }
        """
        m = self.load(body)
        held = {x.name: x.embedded for x in m.defs["T"].members()}
        self.assertEqual(held, {"int": True, "col": True, "oct": True, "bits": True,
                                "opt": False, "dflt": False, "seq": False, "list": False,
                                "forced": True, "ptr": False})
        m2 = self.load(body, header="--# embed-mandatory-lists\n")
        self.assertTrue(next(x for x in m2.defs["T"].members() if x.name == "list").embedded)

    def test_tag_layers_and_accepted_tags(self):
        m = self.load("""
            Inner ::= CHOICE {
                a   [0] IMPLICIT OCTET STRING,
                b   [1] IMPLICIT INTEGER,
                c   [3] Pub,
                d   [PRIVATE 40] IMPLICIT NULL
            }
            Pub ::= CHOICE { u [0] IMPLICIT OCTET STRING }
            Conn ::= [APPLICATION 11] CHOICE { c [0] IMPLICIT OCTET STRING }
            T ::= SEQUENCE {
                i   Inner,
                e   [0] Conn,
                m   [1] IMPLICIT Conn,
                s   [2] IMPLICIT SEQUENCE { x INTEGER },
                g   GeneralizedTime,
                st  SET OF INTEGER
            }
        """)
        mems = {x.name: x for x in m.defs["T"].members()}
        self.assertEqual(mems["i"].use.first_tags(),
                         [0x80000000, 0xA0000000, 0x81000000, 0xA3000000, 0xDF280000])
        layers, core = mems["e"].use.layers()
        self.assertEqual(([l.tag_value() for l in layers], core), ([0xA0000000, 0x6B000000],
                                                                    "choice"))
        layers, core = mems["m"].use.layers()
        self.assertEqual(([l.tag_value() for l in layers], core), ([0xA1000000], "choice"))
        self.assertEqual(mems["s"].use.first_tags(), [0xA2000000])
        self.assertEqual(mems["g"].use.first_tags(), [0x18000000, 0x38000000])
        self.assertEqual(mems["st"].use.first_tags(), [0x31000000])
        d_layer = m.defs["Inner"].members()[3].use.layers()[0][0]
        self.assertEqual(d_layer.octets(), [0xDF, 0x28])

    def test_implicit_tags_default(self):
        m = self.load("""
            T ::= SEQUENCE { a [0] INTEGER, b [1] EXPLICIT INTEGER, c [2] C }
            C ::= CHOICE { x INTEGER }
        """, header="")
        d = ModuleDir(self)
        d.write("i.asn1", "I DEFINITIONS IMPLICIT TAGS ::= BEGIN\n"
                          "T ::= SEQUENCE { a [0] INTEGER, b [1] EXPLICIT INTEGER, c [2] C }\n"
                          "C ::= CHOICE { x INTEGER }\nEND\n")
        implicit = d.load("i.asn1")

        def layers(model):
            return [[l.tag_value() for l in x.use.layers()[0]] for x in model.defs["T"].members()]

        self.assertEqual(layers(m), [[0xA0000000, 0x02000000], [0xA1000000, 0x02000000],
                                     [0xA2000000]])
        # A tag on a CHOICE stays explicit under IMPLICIT TAGS.
        self.assertEqual(layers(implicit), [[0x80000000], [0xA1000000, 0x02000000],
                                            [0xA2000000]])

    def test_error_sites_run_per_module_in_module_order(self):
        commons = module("""
            CSTAObject ::= CHOICE { device INTEGER, call [APPLICATION 11] IMPLICIT INTEGER }
            MonitorFilter ::= SEQUENCE { x INTEGER OPTIONAL }
            CSTACommonArguments ::= [APPLICATION 30] IMPLICIT SEQUENCE { y INTEGER OPTIONAL }
            MonitorCrossRefID ::= [APPLICATION 21] IMPLICIT OCTET STRING
        """, name="Commons")
        m = self.load("""
            MonitorStartArgument ::= SEQUENCE {
                monitorObject               CSTAObject,
                requestedMonitorFilter      [0] IMPLICIT MonitorFilter OPTIONAL,
                monitorType                 MonitorType OPTIONAL,
                requestedMonitorMediaClass  [1] IMPLICIT MonitorMediaClass OPTIONAL,
                extensions                  CSTACommonArguments OPTIONAL
            }
            MonitorStartResult ::= SEQUENCE {
                crossRefIdentifier          MonitorCrossRefID,
                actualmonitorFilter         [0] IMPLICIT MonitorFilter OPTIONAL,
                actualMonitorMediaClass     [1] IMPLICIT MonitorMediaClass OPTIONAL,
                monitorExistingCalls        BOOLEAN OPTIONAL,
                extensions                  CSTACommonArguments OPTIONAL
            }
            MonitorType ::= ENUMERATED { call (0), device (1) }
            MonitorMediaClass ::= BIT STRING { voice (0), data (1), image (2), audio (4),
                                               other (3) }
        """, header="IMPORTS CSTAObject, MonitorFilter, CSTACommonArguments, MonitorCrossRefID "
                    "FROM Commons;\n", others=[("commons.asn1", commons)])
        m.assign_sites()
        arg, res = m.defs["MonitorStartArgument"], m.defs["MonitorStartResult"]
        self.assertEqual((arg.members()[0].site_missing, arg.sites["length"],
                          arg.sites["wrongtag"]), (-100, -101, -102))
        self.assertEqual((res.members()[0].site_missing, res.sites["length"],
                          res.sites["wrongtag"]), (-103, -104, -105))
        self.assertEqual(m.defs["MonitorType"].sites, {})

    def test_sites_of_explicit_elements_choices_and_dependencies(self):
        text = """
            User ::= SEQUENCE {
                opt     [0] Used OPTIONAL,
                mand    [1] Used
            }
            Used ::= SEQUENCE { x INTEGER }
            Alt ::= [APPLICATION 2] CHOICE { a [3] Used, b NULL }
        """
        m = self.load(text)
        m.assign_sites()
        used, user, alt = m.defs["Used"], m.defs["User"], m.defs["Alt"]
        # Used comes first: User holds it.
        self.assertEqual([td.name for td in m.ordered()], ["Used", "User", "Alt"])
        self.assertEqual((used.members()[0].site_missing, used.sites["length"],
                          used.sites["wrongtag"]), (-100, -101, -102))
        opt, mand = user.members()
        self.assertEqual((opt.sites_inner, opt.site_missing), ([-103], 0))
        self.assertEqual((mand.sites_inner, mand.site_missing), ([-104], -105))
        self.assertEqual((user.sites["length"], user.sites["wrongtag"]), (-106, -107))
        self.assertEqual((alt.members()[0].sites_inner, alt.sites["choice"],
                          alt.sites["wrongtag"]), ([-108], -109, -110))
        m2 = self.load(text, header="--# site-order missing-first\n")
        m2.assign_sites()
        mand = m2.defs["User"].members()[1]
        self.assertEqual((mand.site_missing, mand.sites_inner), (-104, [-105]))


# (module body, header, line of the error, text the message must contain)
SEMANTIC_ERRORS = [
    ("T ::= SEQUENCE { a Nowhere }", "", 3, "type 'Nowhere' is not defined"),
    ("T ::= INTEGER\nT ::= BOOLEAN", "", 4, "type 'T' is defined twice"),
    ("T ::= SEQUENCE { a-b INTEGER, a_b INTEGER }", "", 3, "would both be named 'a_b'"),
    ("T ::= CHOICE { a INTEGER, b [UNIVERSAL 2] IMPLICIT BOOLEAN }", "", 3,
     "alternatives 'a' and 'b' of 'T' share the tag 0x02000000"),
    ("T ::= SEQUENCE { a [0] IMPLICIT C }\nC ::= CHOICE { x INTEGER }", "", 3,
     "an IMPLICIT tag cannot stand on a CHOICE"),
    ("T ::= SEQUENCE { a INTEGER, b ANY OPTIONAL --# open Arg\n, c INTEGER }", "", 3,
     "must be the last component"),
    ("T ::= SEQUENCE { a INTEGER, b ANY --# open Arg\n}", "", 3, "must be OPTIONAL"),
    ("T ::= SEQUENCE { a INTEGER, b ANY OPTIONAL }", "", 3, "needs '--# open <Hook>"),
    ("T ::= SEQUENCE { a INTEGER OPTIONAL, b ANY OPTIONAL --# open Arg\n}", "", 3,
     "must follow a mandatory component"),
    ("T ::= CHOICE { a INTEGER, b ANY }", "", 3, "cannot be an alternative of a CHOICE"),
    ("T ::= SEQUENCE { a INTEGER --# open Arg\n}", "", 3, "needs a component of type ANY"),
    ("T ::= SEQUENCE { a INTEGER --# held somewhere\n}", "", 3,
     "takes 'embedded' or 'pointer'"),
    ("T ::= SEQUENCE { a INTEGER OPTIONAL --# held embedded\n}", "", 3,
     "always held by pointer"),
    ("T ::= SEQUENCE { a INTEGER --# call-id-hook\n}", "", 3,
     "needs an OCTET STRING component"),
    ("T ::= SEQUENCE { a INTEGER --# name Foo\n}", "", 3, "annotation 'name' needs"),
    ("T ::= SEQUENCE { a INTEGER --# held pointer\n--# held pointer\n}", "", 4,
     "annotation 'held' is given twice"),
    ("--# extern\nT ::= INTEGER", "", 3, "annotation 'extern' takes the header"),
    ("--# wrong-tag-inner\nT ::= INTEGER", "", 3, "annotation 'wrong-tag-inner' needs a simple"),
    ("--# wrong-tag-inner\nT ::= [1] SEQUENCE { a INTEGER }", "", 3,
     "annotation 'wrong-tag-inner' needs a simple"),
    ("--# wrong-tag-inner now\nT ::= [1] INTEGER", "", 3, "'wrong-tag-inner' takes no arguments"),
    ("T ::= INTEGER", "--# split none\n", 3, "annotation 'split' takes the number"),
    ("T ::= INTEGER", "--# print-separators sometimes\n", 3,
     "takes one of: between, after-mandatory"),
    ("T ::= INTEGER", "--# split 2\n--# split 3\n", 4, "annotation 'split' is given twice"),
    ("T ::= SEQUENCE { a X }", "IMPORTS X FROM Missing-module;\n", 3,
     "module 'Missing-module' is not found"),
    ("T ::= SEQUENCE { a Absent }", "IMPORTS Absent FROM Other-module;\n", 3,
     "module 'Other-module' does not define 'Absent'"),
    ("T ::= SEQUENCE { a CHOICE { x INTEGER } }\nTChoice ::= INTEGER", "", 3,
     "takes the name 'TChoice', which another type has"),
    ("T ::= BIT STRING { a (0), b (7) } (SIZE (4))", "", 3, "SIZE (4) leaves out the named bit 7"),
    ("T ::= BIT STRING { a (1), b (1) }", "", 3, "value 1 of 'b' is given twice"),
    ("T ::= ENUMERATED { a (1), a (2) }", "", 3, "name 'a' is given twice"),
    ("T ::= U\nU ::= T", "", 3, "refers to itself"),
    ("T ::= ANY", "", 3, "an open type (ANY) can only be a component of a SEQUENCE"),
    ("T ::= SEQUENCE OF ANY", "", 3, "a list of open types is not supported"),
]


class SemanticErrors(unittest.TestCase):
    def test_errors_name_file_line_and_fault(self):
        for body, header, line, message in SEMANTIC_ERRORS:
            with self.subTest(message=message):
                d = ModuleDir(self)
                d.write("other.asn1", module("Y ::= INTEGER", name="Other-module"))
                path = d.write("bad.asn1", module(body, header=header))
                with self.assertRaises(ModuleError) as cm:
                    from asn1gen.emit import ModuleEmitter
                    ModuleEmitter(d.load("bad.asn1")).sources()
                e = cm.exception
                self.assertEqual(e.file, path)
                self.assertEqual(e.line, line, str(e))
                self.assertIn(message, e.message)


if __name__ == "__main__":
    unittest.main()
