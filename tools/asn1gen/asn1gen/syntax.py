"""Syntax tree of an ASN.1 module and its parser.

The accepted syntax is the part of X.680 that the CSTA modules use: SEQUENCE, SEQUENCE OF,
SET OF, CHOICE, ENUMERATED, INTEGER and BIT STRING with named numbers, BOOLEAN, NULL,
OCTET STRING, OBJECT IDENTIFIER, the character string and time types, ANY (DEFINED BY),
references to other types (also imported ones), tags with IMPLICIT or EXPLICIT, OPTIONAL and
DEFAULT, unnamed components (X.208 style) and constraints (skipped, except a single SIZE
value on a named BIT STRING, which gives its bit count). Generator annotations are comments
of the form "--# key arguments".
"""

from dataclasses import dataclass, field

from .errors import ModuleError, fail
from .lexer import describe, tokenize

# Character string and time types: held as octets, each with its universal tag number.
STRING_TYPES = {
    "UTF8String": 12, "NumericString": 18, "PrintableString": 19, "TeletexString": 20,
    "T61String": 20, "VideotexString": 21, "IA5String": 22, "UTCTime": 23,
    "GeneralizedTime": 24, "GraphicString": 25, "VisibleString": 26, "ISO646String": 26,
    "GeneralString": 27, "UniversalString": 28, "BMPString": 30, "ObjectDescriptor": 7,
}

RESERVED = {
    "ABSENT", "ALL", "ANY", "APPLICATION", "AUTOMATIC", "BEGIN", "BIT", "BOOLEAN", "BY",
    "CHOICE", "COMPONENT", "COMPONENTS", "CONSTRAINED", "DEFAULT", "DEFINED", "DEFINITIONS",
    "EMBEDDED", "END", "ENUMERATED", "EXCEPT", "EXPLICIT", "EXPORTS", "EXTENSIBILITY",
    "EXTERNAL", "FALSE", "FROM", "IDENTIFIER", "IMPLICIT", "IMPLIED", "IMPORTS", "INCLUDES",
    "INSTANCE", "INTEGER", "INTERSECTION", "MAX", "MIN", "MINUS-INFINITY", "NULL", "OBJECT",
    "OCTET", "OF", "OPTIONAL", "PLUS-INFINITY", "PRESENT", "PRIVATE", "REAL", "SEQUENCE",
    "SET", "SIZE", "STRING", "SYNTAX", "TAGS", "TRUE", "UNION", "UNIQUE", "UNIVERSAL", "WITH",
}

# Annotation keys and where they may stand.
MODULE_KEYS = {"embed-mandatory-lists", "print-separators", "site-order", "choice-benc", "split"}
TYPE_KEYS = {"extern", "wrong-tag-inner"}
COMPONENT_KEYS = {"open", "held", "name", "member", "call-id-hook"}


@dataclass
class Annot:
    key: str
    args: list
    loc: object


@dataclass
class Tag:
    cls: str        # UNIVERSAL, APPLICATION, CONTEXT, PRIVATE
    number: int
    mode: object    # None, "IMPLICIT" or "EXPLICIT"
    loc: object


@dataclass
class NamedNumber:
    name: str
    value: object   # int, or None for an ENUMERATED item numbered automatically
    loc: object


@dataclass
class Component:
    name: object    # None for an unnamed component
    type: "TypeNode"
    optional: bool
    default: bool
    loc: object
    annots: list = field(default_factory=list)


@dataclass
class TypeNode:
    kind: str       # INTEGER ENUMERATED BOOLEAN NULL OCTETS STRING BITS OID SEQUENCE CHOICE
                    # SEQUENCE_OF SET_OF ANY REF
    loc: object
    tags: list = field(default_factory=list)          # outermost first
    named: list = field(default_factory=list)         # NamedNumber, for INTEGER ENUMERATED BITS
    components: list = field(default_factory=list)    # Component, for SEQUENCE and CHOICE
    element: object = None                            # TypeNode, for SEQUENCE_OF and SET_OF
    ref: str = ""                                     # REF: the type's name; STRING: its keyword
    size: object = None                               # single SIZE value, if given
    defined_by: object = None                         # ANY DEFINED BY


@dataclass
class Assignment:
    name: str
    type: TypeNode
    loc: object
    annots: list = field(default_factory=list)


@dataclass
class Import:
    symbols: list
    module: str
    loc: object


@dataclass
class Module:
    name: str
    file: str
    tag_default: str            # EXPLICIT or IMPLICIT
    imports: list
    assignments: list
    annots: list
    loc: object


class Parser:
    def __init__(self, tokens, file):
        self.toks = tokens
        self.pos = 0
        self.file = file

    # ---- token helpers ---------------------------------------------------------------------

    def peek(self, ahead=0):
        return self.toks[min(self.pos + ahead, len(self.toks) - 1)]

    def next(self):
        tok = self.toks[self.pos]
        if tok.kind != "EOF":
            self.pos += 1
        return tok

    def at(self, text, ahead=0):
        tok = self.peek(ahead)
        return tok.kind in ("PUNCT", "IDENT") and tok.text == text

    def accept(self, text):
        if self.at(text):
            return self.next()
        return None

    def expect(self, text, what=None):
        tok = self.peek()
        if not self.at(text):
            self.error(tok, f"expected {what or repr(text)}, found {describe(tok)}")
        return self.next()

    def error(self, tok, message):
        raise ModuleError(tok.loc.file, tok.loc.line, message)

    def no_annot(self):
        tok = self.peek()
        if tok.kind == "ANNOT":
            self.error(tok, "an annotation may stand only between type assignments or after "
                            "a component")

    def ident(self, what):
        self.no_annot()
        tok = self.peek()
        if tok.kind != "IDENT" or tok.text in RESERVED:
            self.error(tok, f"expected {what}, found {describe(tok)}")
        return self.next()

    def number(self):
        self.no_annot()
        neg = self.accept("-") is not None
        tok = self.peek()
        if tok.kind != "NUMBER":
            self.error(tok, f"expected a number, found {describe(tok)}")
        self.next()
        return -int(tok.text) if neg else int(tok.text)

    def skip_balanced(self, open_, close):
        start = self.expect(open_)
        depth = 1
        while depth:
            tok = self.next()
            if tok.kind == "EOF":
                self.error(start, f"'{open_}' is not closed")
            if tok.kind == "ANNOT":
                self.error(tok, "an annotation may not stand inside a constraint or value")
            if tok.kind == "PUNCT" and tok.text == open_:
                depth += 1
            elif tok.kind == "PUNCT" and tok.text == close:
                depth -= 1

    # ---- module ----------------------------------------------------------------------------

    def parse_module(self):
        name_tok = self.ident("the module name")
        if not name_tok.text[0].isupper():
            self.error(name_tok, "a module name begins with an upper-case letter")
        if self.at("{"):
            self.skip_balanced("{", "}")
        self.expect("DEFINITIONS")
        tag_default = "EXPLICIT"
        if self.at("EXPLICIT") or self.at("IMPLICIT") or self.at("AUTOMATIC"):
            tok = self.next()
            if tok.text == "AUTOMATIC":
                self.error(tok, "AUTOMATIC TAGS is not supported; write the tags")
            tag_default = tok.text
            self.expect("TAGS")
        if self.accept("EXTENSIBILITY"):
            self.expect("IMPLIED")
        self.expect("::=")
        self.expect("BEGIN")
        module_annots = []
        imports = []
        pending = []
        assignments = []

        def take_annots():
            while self.peek().kind == "ANNOT":
                tok = self.next()
                annot = parse_annot(tok)
                if annot.key in MODULE_KEYS:
                    module_annots.append(annot)
                elif annot.key in TYPE_KEYS:
                    pending.append(annot)
                elif annot.key in COMPONENT_KEYS:
                    fail(annot.loc, f"annotation '{annot.key}' belongs after a component")
                else:
                    fail(annot.loc, f"unknown annotation '{annot.key}'")

        take_annots()
        if self.accept("EXPORTS"):
            while not self.accept(";"):
                tok = self.next()
                if tok.kind == "EOF":
                    self.error(tok, "EXPORTS is not ended by ';'")
        take_annots()
        if self.accept("IMPORTS"):
            while not self.accept(";"):
                symbols = []
                first = self.peek()
                while True:
                    sym = self.ident("an imported symbol")
                    if self.at("{"):
                        self.skip_balanced("{", "}")
                    symbols.append(sym.text)
                    if not self.accept(","):
                        break
                self.expect("FROM", "'FROM' after the imported symbols")
                mod = self.ident("a module name")
                if self.at("{"):
                    self.skip_balanced("{", "}")
                imports.append(Import(symbols, mod.text, first.loc))
        while True:
            take_annots()
            tok = self.peek()
            if self.at("END"):
                if pending:
                    fail(pending[0].loc, f"annotation '{pending[0].key}' is not followed by a "
                                         "type assignment")
                self.next()
                break
            if tok.kind == "EOF":
                self.error(tok, "module is not ended by END")
            assignments.append(self.parse_assignment(pending))
            pending = []
        tok = self.peek()
        if tok.kind != "EOF":
            self.error(tok, f"nothing may follow END, found {describe(tok)}")
        return Module(name_tok.text, self.file, tag_default, imports, assignments,
                      module_annots, name_tok.loc)

    def parse_assignment(self, annots):
        tok = self.ident("a type assignment")
        if not tok.text[0].isupper():
            self.error(tok, f"'{tok.text}': value assignments are not supported; a type name "
                            "begins with an upper-case letter")
        self.expect("::=", f"'::=' after '{tok.text}'")
        type_ = self.parse_type()
        return Assignment(tok.text, type_, tok.loc, list(annots))

    # ---- types -----------------------------------------------------------------------------

    def parse_tag(self):
        start = self.expect("[")
        cls = "CONTEXT"
        if self.at("UNIVERSAL") or self.at("APPLICATION") or self.at("PRIVATE"):
            cls = self.next().text
        number = self.number()
        if number < 0:
            self.error(start, "a tag number may not be negative")
        self.expect("]")
        mode = None
        if self.at("IMPLICIT") or self.at("EXPLICIT"):
            mode = self.next().text
        return Tag(cls, number, mode, start.loc)

    def parse_type(self):
        self.no_annot()
        tags = []
        while self.at("["):
            tags.append(self.parse_tag())
        node = self.parse_base_type()
        node.tags = tags + node.tags
        while self.at("("):
            self.parse_constraint(node)
        return node

    def parse_constraint(self, node):
        # A single "(SIZE (n))" gives a size; everything else is skipped.
        p = self.pos
        if (self.at("(") and self.at("SIZE", 1) and self.at("(", 2)
                and self.peek(3).kind == "NUMBER" and self.at(")", 4) and self.at(")", 5)):
            node.size = int(self.peek(3).text)
            self.pos = p + 6
            return
        self.skip_balanced("(", ")")

    def parse_named_numbers(self, kind):
        self.expect("{")
        items = []
        while True:
            self.no_annot()
            if self.at("..."):
                self.next()
            else:
                name = self.ident("a name")
                if not name.text[0].islower():
                    self.error(name, f"'{name.text}': a named number begins with a lower-case "
                                     "letter")
                value = None
                if self.accept("("):
                    value = self.number()
                    self.expect(")")
                elif kind != "ENUMERATED":
                    self.error(self.peek(), f"expected '(' and the number of '{name.text}'")
                items.append(NamedNumber(name.text, value, name.loc))
            if self.accept(","):
                continue
            self.expect("}", "',' or '}'")
            return items

    def parse_base_type(self):
        tok = self.peek()
        loc = tok.loc
        if tok.kind != "IDENT":
            self.error(tok, f"expected a type, found {describe(tok)}")
        word = tok.text
        if word == "INTEGER":
            self.next()
            node = TypeNode("INTEGER", loc)
            if self.at("{"):
                node.named = self.parse_named_numbers("INTEGER")
            return node
        if word == "ENUMERATED":
            self.next()
            node = TypeNode("ENUMERATED", loc)
            node.named = self.parse_named_numbers("ENUMERATED")
            return node
        if word == "BOOLEAN":
            self.next()
            return TypeNode("BOOLEAN", loc)
        if word == "NULL":
            self.next()
            return TypeNode("NULL", loc)
        if word == "BIT":
            self.next()
            self.expect("STRING", "'STRING' after 'BIT'")
            node = TypeNode("BITS", loc)
            if self.at("{"):
                node.named = self.parse_named_numbers("BIT STRING")
            return node
        if word == "OCTET":
            self.next()
            self.expect("STRING", "'STRING' after 'OCTET'")
            return TypeNode("OCTETS", loc)
        if word == "OBJECT":
            self.next()
            self.expect("IDENTIFIER", "'IDENTIFIER' after 'OBJECT'")
            return TypeNode("OID", loc)
        if word in STRING_TYPES:
            self.next()
            return TypeNode("STRING", loc, ref=word)
        if word in ("SEQUENCE", "SET"):
            self.next()
            if self.at("{"):
                if word == "SET":
                    self.error(tok, "SET is not supported; use SEQUENCE")
                node = TypeNode("SEQUENCE", loc)
                node.components = self.parse_components("SEQUENCE")
                return node
            holder = TypeNode(word + "_OF", loc)
            if self.at("SIZE"):
                self.next()
                self.skip_balanced("(", ")")
            elif self.at("("):
                self.parse_constraint(holder)
                holder.size = None
            self.expect("OF", f"'{{' or 'OF' after '{word}'")
            holder.element = self.parse_type()
            return holder
        if word == "CHOICE":
            self.next()
            node = TypeNode("CHOICE", loc)
            node.components = self.parse_components("CHOICE")
            # "{ ... }" is a CHOICE whose alternatives are all still to come: every tag fails.
            if not node.components and not self.saw_extension:
                self.error(tok, "a CHOICE needs at least one alternative")
            return node
        if word == "ANY":
            self.next()
            node = TypeNode("ANY", loc)
            if self.accept("DEFINED"):
                self.expect("BY", "'BY' after 'DEFINED'")
                node.defined_by = self.ident("the name of the selecting component").text
            return node
        if word in RESERVED:
            self.error(tok, f"type '{word}' is not supported")
        if not word[0].isupper():
            self.error(tok, f"expected a type, found '{word}' (a type name begins with an "
                            "upper-case letter)")
        self.next()
        if self.at("."):
            self.error(self.peek(), "qualified type references are not supported; import the "
                                    "type")
        return TypeNode("REF", loc, ref=word)

    def parse_components(self, what):
        self.expect("{")
        comps = []
        self.saw_extension = False
        if self.accept("}"):
            return comps
        while True:
            tok = self.peek()
            if tok.kind == "ANNOT":
                self.error(tok, "an annotation belongs after the component it describes")
            if self.at("..."):
                self.next()
                self.saw_extension = True
            elif self.at("COMPONENTS"):
                self.error(tok, "COMPONENTS OF is not supported")
            else:
                comps.append(self.parse_component(what))
            self.take_component_annots(comps)
            if self.accept(","):
                self.take_component_annots(comps)
                continue
            self.expect("}", "',' or '}'")
            return comps

    def take_component_annots(self, comps):
        while self.peek().kind == "ANNOT":
            tok = self.next()
            annot = parse_annot(tok)
            if annot.key not in COMPONENT_KEYS:
                if annot.key in MODULE_KEYS or annot.key in TYPE_KEYS:
                    fail(annot.loc, f"annotation '{annot.key}' belongs between type assignments")
                fail(annot.loc, f"unknown annotation '{annot.key}'")
            if not comps:
                fail(annot.loc, "an annotation belongs after the component it describes")
            comps[-1].annots.append(annot)

    def parse_component(self, what):
        tok = self.peek()
        name = None
        if tok.kind == "IDENT" and tok.text not in RESERVED and tok.text[0].islower():
            name = self.next().text
        type_ = self.parse_type()
        optional = default = False
        if self.accept("OPTIONAL"):
            optional = True
        elif self.accept("DEFAULT"):
            default = True
            self.parse_value()
        if what == "CHOICE" and (optional or default):
            self.error(tok, "an alternative of a CHOICE cannot be OPTIONAL or DEFAULT")
        return Component(name, type_, optional, default, tok.loc)

    def parse_value(self):
        self.no_annot()
        tok = self.peek()
        if self.at("{"):
            self.skip_balanced("{", "}")
            return
        if self.at("-") or tok.kind == "NUMBER":
            self.number()
            return
        if tok.kind in ("IDENT", "STRING", "BSTRING", "HSTRING"):
            self.next()
            return
        self.error(tok, f"expected a value, found {describe(tok)}")


def parse_annot(tok):
    words = []
    text = tok.text
    i = 0
    while i < len(text):
        if text[i].isspace():
            i += 1
            continue
        if text[i] == '"':
            j = text.find('"', i + 1)
            if j < 0:
                fail(tok.loc, "annotation text is not closed by '\"'")
            words.append(text[i + 1:j])
            i = j + 1
            continue
        j = i
        while j < len(text) and not text[j].isspace():
            j += 1
        words.append(text[i:j])
        i = j
    if not words:
        fail(tok.loc, "empty annotation")
    return Annot(words[0], words[1:], tok.loc)


def parse_module(text, file):
    return Parser(tokenize(text, file), file).parse_module()


def read_module_name(text):
    """The module name of a module text, read cheaply (first identifier outside comments)."""
    try:
        toks = tokenize(text, "")
    except ModuleError:
        return None
    for tok in toks:
        if tok.kind == "ANNOT":
            continue
        return tok.text if tok.kind == "IDENT" else None
    return None
