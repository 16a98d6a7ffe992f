"""Resolved types of ASN.1 modules: names, storage, tag layers and error sites.

A type's BER form is described as a list of tag layers, outermost first, above a core:
  - "prim": the innermost layer is the value's own tag and the class's BDecContent takes its
    content (SEQUENCE, SEQUENCE OF and the universal types);
  - "choice": an untagged CHOICE; the tag below the last layer selects the alternative;
  - "open": an open type, encoded and decoded completely by hand-written hooks.
An IMPLICIT tag replaces the outermost layer, an EXPLICIT tag adds a constructed one.
"""

import os
from dataclasses import dataclass, field

from .errors import ModuleError, fail
from .syntax import parse_module, read_module_name

CLASS_BITS = {"UNIVERSAL": 0x00, "APPLICATION": 0x40, "CONTEXT": 0x80, "PRIVATE": 0xC0}

PRIM_TAGS = {"INTEGER": 2, "BOOLEAN": 1, "NULL": 5, "OCTETS": 4, "BITS": 3, "OID": 6}
PRIM_CXX = {"INTEGER": "AsnInt", "BOOLEAN": "AsnBool", "NULL": "AsnNull", "OCTETS": "AsnOcts",
            "STRING": "AsnOcts", "BITS": "AsnBits", "OID": "AsnOid"}
STRING_KINDS = {"OCTETS", "STRING", "BITS"}
# Kinds of named types whose class derives from a universal class ("simple" types).
# The universal tag that each runtime base class writes and checks by itself.
RUNTIME_TAG = {"namedint": 2, "int": 2, "bits": 3, "octets": 4, "bool": 1, "null": 5, "oid": 6}
SIMPLE_KINDS = {"enum": "AsnEnum", "namedint": "AsnInt", "int": "AsnInt", "bits": "AsnBits",
                "octets": "AsnOcts", "bool": "AsnBool", "null": "AsnNull", "oid": "AsnOid"}

CXX_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not
not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires
return short signed sizeof static static_assert static_cast struct switch template this
thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq
""".split())

# Names that generated members may not take because the runtime or the generated classes use them.
RESERVED_MEMBERS = {"choiceId", "value", "BEnc", "BDec", "BEncContent", "BDecContent", "Print"}


def cxx_ident(name):
    ident = name.replace("-", "_")
    if ident in CXX_KEYWORDS or ident in RESERVED_MEMBERS:
        ident += "_"
    return ident


@dataclass(frozen=True)
class Layer:
    cls: str
    number: int
    constructed: bool
    string: bool = False    # the layer stands directly on string content: both forms accepted

    def octets(self, constructed=None):
        c = self.constructed if constructed is None else constructed
        first = CLASS_BITS[self.cls] | (0x20 if c else 0)
        if self.number < 31:
            return [first | self.number]
        rest = []
        n = self.number
        while True:
            rest.insert(0, n & 0x7F)
            n >>= 7
            if not n:
                break
        for i in range(len(rest) - 1):
            rest[i] |= 0x80
        return [first | 0x1F] + rest

    def tag_value(self, constructed=None):
        octs = self.octets(constructed)
        value = 0
        for i, o in enumerate(octs):
            value |= o << (24 - 8 * i)
        return value

    def accepts(self):
        if self.string:
            return [self.tag_value(False), self.tag_value(True)]
        return [self.tag_value()]

    def notation(self):
        cls = "" if self.cls == "CONTEXT" else self.cls + " "
        return f"[{cls}{self.number}]"


@dataclass
class UseTag:
    tag: object     # syntax.Tag
    mode: str       # IMPLICIT or EXPLICIT


def apply_tags(layers, core, tags, loc):
    layers = list(layers)
    for ut in reversed(tags):
        t = ut.tag
        if ut.mode == "IMPLICIT" and t.mode == "IMPLICIT" and not layers:
            fail(t.loc, "an IMPLICIT tag cannot stand on a CHOICE or open type without a tag "
                        "of its own")
        if ut.mode == "IMPLICIT" and layers:
            old = layers[0]
            layers[0] = Layer(t.cls, t.number, old.constructed, old.string)
        else:
            layers.insert(0, Layer(t.cls, t.number, True, False))
    return layers, core


@dataclass
class Use:
    """A type where it is used: by a component, an alternative or a list."""
    kind: str                   # prim, def, list, open
    loc: object
    tags: list = field(default_factory=list)    # UseTag, outermost first
    prim: str = ""              # prim: INTEGER BOOLEAN NULL OCTETS STRING BITS OID
    string_number: int = 0      # prim STRING: universal tag number
    td: object = None           # def: the TypeDef (never an alias or list)
    elem: object = None         # list: Use of the element
    list_number: int = 16       # list: 16 SEQUENCE OF, 17 SET OF

    def with_outer_tags(self, tags):
        u = Use(self.kind, self.loc, list(tags) + list(self.tags), self.prim, self.string_number,
                self.td, self.elem, self.list_number)
        return u

    def layers(self):
        if self.kind == "def":
            base, core = self.td.own_layers()
        elif self.kind == "prim":
            number = self.string_number if self.prim == "STRING" else PRIM_TAGS[self.prim]
            base, core = [Layer("UNIVERSAL", number, False, self.prim in STRING_KINDS)], "prim"
        elif self.kind == "list":
            base, core = [Layer("UNIVERSAL", self.list_number, True)], "prim"
        else:
            base, core = [], "open"
        return apply_tags(base, core, self.tags, self.loc)

    def cxx(self):
        if self.kind == "prim":
            return PRIM_CXX[self.prim]
        if self.kind == "def":
            return self.td.cname
        if self.kind == "list":
            inner = self.elem.cxx()
            return f"AsnList<{inner}>"
        return "AsnType"

    def is_simple(self):
        return self.kind == "prim" or (self.kind == "def" and self.td.kind in SIMPLE_KINDS)

    def is_string(self):
        return (self.kind == "prim" and self.prim in STRING_KINDS) or (
            self.kind == "def" and self.td.kind in ("bits", "octets"))

    def is_octets(self):
        return (self.kind == "prim" and self.prim in ("OCTETS", "STRING")) or (
            self.kind == "def" and self.td.kind == "octets")

    def is_short_prim(self):
        """INTEGER, ENUMERATED, BOOLEAN and NULL: content of at most 4 octets."""
        return (self.kind == "prim" and self.prim in ("INTEGER", "BOOLEAN", "NULL")) or (
            self.kind == "def" and self.td.kind in ("enum", "namedint", "int", "bool", "null"))

    def first_tags(self):
        """AsnTag values that may open this type's encoding (None for an open type)."""
        layers, core = self.layers()
        if layers:
            return layers[0].accepts()
        if core == "open":
            return None
        tags = []
        for m in self.td.members():
            t = m.use.first_tags()
            if t is None:
                fail(m.loc, "an open type cannot be an alternative of a CHOICE")
            tags.extend(t)
        return tags

    def class_defs(self):
        """The TypeDefs of classes this use needs (the element class of a list, the class)."""
        if self.kind == "def":
            return [self.td]
        if self.kind == "list":
            return self.elem.class_defs()
        return []


@dataclass
class Member:
    name: object        # printed name, None when unnamed
    cname: str          # C++ member name (for a CHOICE: the stem of its Cid enumerator)
    use: Use
    optional: bool
    loc: object
    index: int
    embedded: bool = False
    open_hook: str = ""
    open_assign: bool = True
    call_id_hook: bool = False
    sites_inner: list = field(default_factory=list)   # codes of the "Unexpected Tag" checks
    site_missing: int = 0

    @property
    def cid(self):
        """The enumerator of this alternative's choiceId."""
        stem = self.name.replace("-", "_") if self.name else self.cname.rstrip("_")
        return stem + "Cid"


class TypeDef:
    def __init__(self, module, name, node, loc, annots=(), holder=None):
        self.module = module
        self.name = name
        self.cname = cxx_ident(name)
        self.node = node
        self.loc = loc
        self.annots = list(annots)
        self.holder = holder
        self.extern_header = None
        self.wrong_tag_inner = False
        self.inner_counts = {}
        self._members = None
        self._elem = None
        self._layers = None
        self._resolving = False
        self.sites = {}
        k = node.kind
        if k == "SEQUENCE":
            self.kind = "sequence"
        elif k == "CHOICE":
            self.kind = "choice"
        elif k == "ENUMERATED":
            self.kind = "enum"
        elif k == "INTEGER":
            self.kind = "namedint" if node.named else "int"
        elif k == "BITS":
            self.kind = "bits"
        elif k in ("OCTETS", "STRING"):
            self.kind = "octets"
        elif k == "BOOLEAN":
            self.kind = "bool"
        elif k == "NULL":
            self.kind = "null"
        elif k == "OID":
            self.kind = "oid"
        elif k in ("SEQUENCE_OF", "SET_OF"):
            self.kind = "list"
        elif k == "REF":
            self.kind = "alias"
        else:
            fail(node.loc, "an open type (ANY) can only be a component of a SEQUENCE")
        for a in self.annots:
            if a.key == "extern":
                if len(a.args) != 1:
                    fail(a.loc, "annotation 'extern' takes the header to include, for example "
                                '--# extern "csta/privdata/private_data.h"')
                if self.kind in ("alias", "list"):
                    fail(a.loc, "annotation 'extern' needs a type with a class of its own")
                self.extern_header = a.args[0]
            elif a.key == "wrong-tag-inner":
                if a.args:
                    fail(a.loc, "annotation 'wrong-tag-inner' takes no arguments")
                if self.kind not in SIMPLE_KINDS or not node.tags:
                    fail(a.loc, "annotation 'wrong-tag-inner' needs a simple type with a tag "
                                "of its own")
                self.wrong_tag_inner = True
        self.named = []
        if node.named:
            self.named = resolve_named(node, self.kind)
        self.bit_count = 0
        if self.kind == "bits":
            top = max((v for _, v in self.named), default=-1)
            if node.size is not None:
                if node.size <= top:
                    fail(node.loc, f"SIZE ({node.size}) leaves out the named bit {top}")
                self.bit_count = node.size
            else:
                self.bit_count = top + 1
        if self.kind == "octets" and node.kind == "STRING":
            from .syntax import STRING_TYPES
            self.string_number = STRING_TYPES[node.ref]
        else:
            self.string_number = 4

    # ---- properties ------------------------------------------------------------------------

    @property
    def generated(self):
        """True when this module's generated code defines the class."""
        return self.extern_header is None and self.kind not in ("alias", "list")

    @property
    def own_tags(self):
        return [UseTag(t, t.mode or self.module.tag_default) for t in self.node.tags]

    def base(self):
        return SIMPLE_KINDS.get(self.kind, "AsnType")

    def as_use(self, loc):
        if self.kind == "alias":
            if self._resolving:
                fail(self.loc, f"type '{self.name}' refers to itself")
            self._resolving = True
            try:
                return self.module.make_use(self.node, self, loc=loc, naming=None)
            finally:
                self._resolving = False
        if self.kind == "list":
            return self.list_use(loc)
        return Use("def", loc, [], td=self)

    def list_use(self, loc):
        if self._elem is None:
            elem = self.module.make_use(self.node.element, self, loc=self.node.element.loc,
                                        naming=None)
            if elem.kind == "open":
                fail(self.node.element.loc, "a list of open types is not supported")
            self._elem = elem
        return Use("list", loc, self.own_tags, elem=self._elem,
                   list_number=16 if self.node.kind == "SEQUENCE_OF" else 17)

    def own_layers(self):
        if self._layers is None:
            if self._resolving:
                fail(self.loc, f"type '{self.name}' contains itself without a tag")
            self._resolving = True
            try:
                k = self.kind
                if k == "sequence":
                    base, core = [Layer("UNIVERSAL", 16, True)], "prim"
                elif k == "choice":
                    base, core = [], "choice"
                else:
                    number = {"enum": 10, "namedint": 2, "int": 2, "bits": 3,
                              "octets": self.string_number, "bool": 1, "null": 5,
                              "oid": 6}[k]
                    base, core = [Layer("UNIVERSAL", number, False, k in ("bits", "octets"))], \
                        "prim"
                self._layers = apply_tags(base, core, self.own_tags, self.loc)
            finally:
                self._resolving = False
        return self._layers

    def members(self):
        """Components of a SEQUENCE or alternatives of a CHOICE, resolved."""
        if self._members is None:
            self._members = []
            if self.kind in ("sequence", "choice"):
                self.module.resolve_members(self)
        return self._members

    def is_tagged(self):
        return bool(self.node.tags)

    def own_codec(self):
        """Whether a simple class needs a BEnc and BDec of its own: its tag is not the one that
        its runtime base class writes (an ENUMERATED has no whole-value coding in the runtime)."""
        if self.kind not in SIMPLE_KINDS:
            return False
        layers, _ = self.own_layers()
        if self.kind == "enum":
            return layers != [Layer("UNIVERSAL", 10, False, False)]
        base = RUNTIME_TAG[self.kind]
        return layers != [Layer("UNIVERSAL", base, False, self.kind in ("bits", "octets"))]


def resolve_named(node, kind):
    seen_names = set()
    seen_values = set()
    items = []
    for n in node.named:
        if n.name in seen_names:
            fail(n.loc, f"name '{n.name}' is given twice")
        seen_names.add(n.name)
        if n.value is not None:
            if n.value in seen_values:
                fail(n.loc, f"value {n.value} of '{n.name}' is given twice")
            if kind == "bits" and n.value < 0:
                fail(n.loc, f"bit number of '{n.name}' may not be negative")
            seen_values.add(n.value)
    next_free = 0
    for n in node.named:
        value = n.value
        if value is None:
            while next_free in seen_values:
                next_free += 1
            value = next_free
            seen_values.add(value)
        items.append((n.name, value))
    return items


class ModuleModel:
    def __init__(self, universe, ast, path):
        self.universe = universe
        self.ast = ast
        self.path = path
        self.name = ast.name
        self.tag_default = ast.tag_default
        self.options = parse_module_options(ast)
        self.defs = {}          # named types by ASN.1 name, file order
        self.inner = []         # inner types in order of creation
        self.imports = {}       # symbol -> module name
        for imp in ast.imports:
            for sym in imp.symbols:
                if sym in self.imports:
                    fail(imp.loc, f"'{sym}' is imported twice")
                self.imports[sym] = (imp.module, imp.loc)
        for asg in ast.assignments:
            if asg.name in self.defs:
                fail(asg.loc, f"type '{asg.name}' is defined twice")
            if asg.name in self.imports:
                fail(asg.loc, f"type '{asg.name}' is defined and imported")
            self.defs[asg.name] = TypeDef(self, asg.name, asg.type, asg.loc, asg.annots)

    @property
    def stem(self):
        return os.path.splitext(os.path.basename(self.path))[0]

    def header_path(self):
        rel = os.path.relpath(os.path.dirname(self.path), self.universe.source_root)
        return (rel.replace(os.sep, "/") + "/" if rel != "." else "") + self.stem + ".h"

    def lookup(self, name, loc):
        td = self.defs.get(name)
        if td is not None:
            return td
        if name in self.imports:
            mod_name, imp_loc = self.imports[name]
            other = self.universe.module(mod_name, imp_loc)
            td = other.defs.get(name)
            if td is None:
                fail(imp_loc, f"module '{mod_name}' does not define '{name}'")
            return td
        fail(loc, f"type '{name}' is not defined in module '{self.name}' and not imported")

    def inner_name(self, holder, suffix, loc):
        count = holder.inner_counts.get(suffix, 0)
        holder.inner_counts[suffix] = count + 1
        return holder.cname + suffix + (str(count) if count else "")

    def make_use(self, node, holder, loc, naming):
        """The Use of a type node written in this module. naming holds the 'name' annotation
        of the component, which names the first inner type it creates."""
        tags = [UseTag(t, t.mode or self.tag_default) for t in node.tags]
        k = node.kind
        if k == "REF":
            td = self.lookup(node.ref, node.loc)
            return td.as_use(node.loc).with_outer_tags(tags)
        if k in ("INTEGER", "BOOLEAN", "NULL", "OCTETS", "STRING", "BITS", "OID") and not node.named:
            if k == "STRING":
                from .syntax import STRING_TYPES
                return Use("prim", node.loc, tags, prim="STRING",
                           string_number=STRING_TYPES[node.ref])
            return Use("prim", node.loc, tags, prim=k)
        if k in ("SEQUENCE_OF", "SET_OF"):
            elem = self.make_use(node.element, holder, node.element.loc, naming)
            if elem.kind == "open":
                fail(node.element.loc, "a list of open types is not supported")
            return Use("list", node.loc, tags, elem=elem,
                       list_number=16 if k == "SEQUENCE_OF" else 17)
        if k == "ANY":
            return Use("open", node.loc, tags)
        suffix = {"SEQUENCE": "Seq", "CHOICE": "Choice", "ENUMERATED": "Enum",
                  "BITS": "Bits", "INTEGER": "Int"}[k]
        if naming:
            name = naming.pop(0)
        else:
            name = self.inner_name(holder, suffix, node.loc)
        inner_node = type(node)(**{**node.__dict__, "tags": []})
        if name in self.defs or name in self.imports or any(t.name == name for t in self.inner):
            fail(node.loc, f"the unnamed {suffix_kind(suffix)} takes the name '{name}', which "
                           "another type has; name it with '--# name'")
        td = TypeDef(self, name, inner_node, node.loc, holder=holder)
        self.inner.append(td)
        return Use("def", node.loc, tags, td=td)

    def resolve_members(self, td):
        comps = td.node.components
        seen = set()
        for i, comp in enumerate(comps):
            annots = {}
            for a in comp.annots:
                if a.key in annots:
                    fail(a.loc, f"annotation '{a.key}' is given twice")
                annots[a.key] = a
            naming = None
            if "name" in annots:
                a = annots["name"]
                if len(a.args) != 1:
                    fail(a.loc, "annotation 'name' takes the class name of the component's "
                                "unnamed type")
                naming = [a.args[0]]
            before = len(self.inner)
            use = self.make_use(comp.type, td, comp.loc, naming)
            if "name" in annots and len(self.inner) == before:
                fail(annots["name"].loc, "annotation 'name' needs a component of an unnamed "
                                         "SEQUENCE, CHOICE, ENUMERATED, named INTEGER or named "
                                         "BIT STRING type")
            if "member" in annots:
                a = annots["member"]
                if len(a.args) != 1:
                    fail(a.loc, "annotation 'member' takes the C++ member name")
                cname = a.args[0]
            elif comp.name:
                cname = cxx_ident(comp.name)
            else:
                cname = default_member_name(use)
            if cname in seen:
                fail(comp.loc, f"two components would both be named '{cname}' in C++")
            seen.add(cname)
            m = Member(comp.name, cname, use, comp.optional or comp.default, comp.loc, i)
            if use.kind == "open":
                if td.kind != "sequence":
                    fail(comp.loc, "an open type cannot be an alternative of a CHOICE")
                a = annots.get("open")
                if a is None or not a.args or len(a.args) > 2 or (
                        len(a.args) == 2 and a.args[1] != "noassign"):
                    fail(comp.loc, "an open-type component needs '--# open <Hook> [noassign]', "
                                   "naming the hand-written Create<Hook>, Encode<Hook>, "
                                   "Decode<Hook> and Assign<Hook> members")
                if not m.optional:
                    fail(comp.loc, "an open-type component must be OPTIONAL")
                if i != len(comps) - 1:
                    fail(comp.loc, "an open-type component must be the last component")
                if i == 0 or comps[i - 1].optional or comps[i - 1].default:
                    fail(comp.loc, "an open-type component must follow a mandatory component")
                m.open_hook = a.args[0]
                m.open_assign = len(a.args) == 1
            elif "open" in annots:
                fail(annots["open"].loc, "annotation 'open' needs a component of type ANY")
            if "call-id-hook" in annots:
                a = annots["call-id-hook"]
                if td.kind != "sequence" or not use.is_octets() or a.args:
                    fail(a.loc, "annotation 'call-id-hook' needs an OCTET STRING component of "
                                "a SEQUENCE")
                m.call_id_hook = True
            if td.kind == "sequence":
                if use.kind == "open":
                    m.embedded = False
                elif "held" in annots:
                    a = annots["held"]
                    if a.args not in (["embedded"], ["pointer"]):
                        fail(a.loc, "annotation 'held' takes 'embedded' or 'pointer'")
                    m.embedded = a.args[0] == "embedded"
                    if m.embedded and m.optional:
                        fail(a.loc, "an OPTIONAL component is always held by pointer")
                elif m.optional:
                    m.embedded = False
                elif use.is_simple():
                    m.embedded = True
                elif use.kind == "list" and self.options["embed-mandatory-lists"]:
                    m.embedded = True
            elif "held" in annots:
                fail(annots["held"].loc, "annotation 'held' applies to SEQUENCE components")
            td._members.append(m)
        if td.kind == "choice":
            owner = {}
            for m in td._members:
                for t in m.use.first_tags():
                    if t in owner:
                        fail(m.loc, f"alternatives '{owner[t].name or owner[t].cname}' and "
                                    f"'{m.name or m.cname}' of '{td.name}' share the tag "
                                    f"0x{t:08X}")
                    owner[t] = m

    # ---- ordering and error sites ----------------------------------------------------------

    def class_deps(self, td):
        """Generated classes of this module that td uses, in component order."""
        deps = []
        if td.kind in ("sequence", "choice"):
            for m in td.members():
                deps.extend(m.use.class_defs())
        return [d for d in deps if d.module is self and d.generated]

    def ordered(self):
        """Generated classes in module order: a type after the types of this module that it
        uses, otherwise in the order of the file."""
        order = []
        state = {}

        def visit(td):
            if state.get(id(td)):
                return
            state[id(td)] = True
            for d in self.class_deps(td):
                visit(d)
            order.append(td)

        for td in self.defs.values():
            if td.kind == "list":
                td.list_use(td.loc)
                for d in td._elem.class_defs():
                    if d.module is self and d.generated:
                        visit(d)
            elif td.kind == "alias":
                td.as_use(td.loc)
            elif td.generated:
                visit(td)
        for td in self.inner:
            if td.generated:
                visit(td)
        return order

    def assign_sites(self):
        code = -100
        missing_first = self.options["site-order"] == "missing-first"

        def take():
            nonlocal code
            c = code
            code -= 1
            return c

        def own_inner_checks(td):
            layers, _ = td.own_layers()
            return [take() for _ in layers[1:]]

        for td in self.ordered():
            k = td.kind
            if k == "sequence":
                for m in td.members():
                    n_inner = inner_check_count(m.use)
                    if missing_first and not m.optional:
                        m.site_missing = take()
                    m.sites_inner = [take() for _ in range(n_inner)]
                    if not missing_first and not m.optional:
                        m.site_missing = take()
                td.sites["length"] = take()
                td.sites["wrongtag"] = take()
                td.sites["own_inner"] = own_inner_checks(td)
            elif k == "choice":
                for m in td.members():
                    m.sites_inner = [take() for _ in range(inner_check_count(m.use))]
                td.sites["choice"] = take()
                if td.is_tagged():
                    td.sites["wrongtag"] = take()
                    td.sites["own_inner"] = own_inner_checks(td)
            elif td.own_codec():
                td.sites["wrongtag"] = take()
                td.sites["own_inner"] = own_inner_checks(td)

    def check(self):
        for td in self.ordered():
            td.own_layers()
            for m in td.members():
                m.use.layers()
                m.use.first_tags()


def suffix_kind(suffix):
    return {"Seq": "SEQUENCE", "Choice": "CHOICE", "Enum": "ENUMERATED", "Bits": "BIT STRING",
            "Int": "INTEGER"}[suffix]


def inner_check_count(use):
    """Layers below the first one, each of which the decoder checks ("Unexpected Tag")."""
    layers, _ = use.layers()
    return max(len(layers) - 1, 0)


def default_member_name(use):
    if use.kind == "def":
        return cxx_ident(use.td.cname[0].lower() + use.td.cname[1:])
    if use.kind == "prim":
        return {"INTEGER": "integer", "BOOLEAN": "boolean", "NULL": "null",
                "OCTETS": "octetString", "STRING": "string", "BITS": "bitString",
                "OID": "objectIdentifier"}[use.prim]
    if use.kind == "list":
        return "list"
    return "any"


def parse_module_options(ast):
    opts = {"embed-mandatory-lists": False, "print-separators": "between",
            "site-order": "explicit-first", "choice-benc": "on", "split": 1}
    seen = set()
    allowed = {"print-separators": ("between", "after-mandatory"),
               "site-order": ("explicit-first", "missing-first"),
               "choice-benc": ("on", "off")}
    for a in ast.annots:
        if a.key in seen:
            fail(a.loc, f"annotation '{a.key}' is given twice")
        seen.add(a.key)
        if a.key == "embed-mandatory-lists":
            if a.args:
                fail(a.loc, "annotation 'embed-mandatory-lists' takes no arguments")
            opts[a.key] = True
        elif a.key == "split":
            if len(a.args) != 1 or not a.args[0].isdigit() or int(a.args[0]) < 1:
                fail(a.loc, "annotation 'split' takes the number of source files, 1 or more")
            opts[a.key] = int(a.args[0])
        else:
            if len(a.args) != 1 or a.args[0] not in allowed[a.key]:
                fail(a.loc, f"annotation '{a.key}' takes one of: "
                            + ", ".join(allowed[a.key]))
            opts[a.key] = a.args[0]
    return opts


class Universe:
    """All modules that the search directories hold, loaded on demand by module name."""

    def __init__(self, search_dirs, source_root):
        self.search_dirs = list(search_dirs)
        self.source_root = os.path.abspath(source_root)
        self._index = None
        self._loaded = {}
        self._loading = set()
        self.files_read = []

    def index(self):
        if self._index is None:
            self._index = {}
            for d in self.search_dirs:
                for entry in sorted(os.listdir(d)):
                    if not entry.endswith(".asn1"):
                        continue
                    path = os.path.abspath(os.path.join(d, entry))
                    with open(path, encoding="utf-8") as f:
                        name = read_module_name(f.read())
                    if name and name not in self._index:
                        self._index[name] = path
        return self._index

    def load_file(self, path):
        path = os.path.abspath(path)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        try:
            ast = parse_module(text, path)
        except ModuleError:
            raise
        if ast.name in self._loaded:
            return self._loaded[ast.name]
        model = ModuleModel(self, ast, path)
        self._loaded[ast.name] = model
        self.files_read.append(path)
        return model

    def module(self, name, loc):
        if name in self._loaded:
            return self._loaded[name]
        path = self.index().get(name)
        if path is None:
            fail(loc, f"module '{name}' is not found in " + ", ".join(self.search_dirs))
        return self.load_file(path)
