"""C++ code of one resolved module: one header and one or more source files."""


def hexs(value):
    return f"0x{value:08X}u"


def cond(tags, var):
    """A test that var is one of tags; parenthesised when it has more than one term."""
    terms = [f"{var} == {hexs(t)}" for t in tags]
    return terms[0] if len(terms) == 1 else "(" + " || ".join(terms) + ")"


def not_cond(tags, var):
    terms = [f"{var} != {hexs(t)}" for t in tags]
    return " && ".join(terms)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Code:
    """Lines of C++ with indentation."""

    def __init__(self):
        self.lines = []
        self.depth = 0

    def __call__(self, text=""):
        self.lines.append(("  " * self.depth + text) if text else "")

    def open(self, text):
        self(text + " {" if text else "{")
        self.depth += 1

    def close(self, text="}"):
        self.depth -= 1
        self(text)

    def text(self):
        return "\n".join(self.lines) + "\n"


class Vars:
    def __init__(self):
        self.n = 0

    def new(self, stem):
        self.n += 1
        return f"inner{stem}{self.n}"


def wrap_layers(code, layers, var):
    """Writes the lengths and tags of layers (innermost first) around var octets."""
    for layer in reversed(layers):
        octs = layer.octets()
        if len(octs) == 1:
            code(f"{var} = AsnEncTagLen(b, {var}, 0x{octs[0]:02X});")
        else:
            arr = ", ".join(f"0x{o:02X}" for o in octs)
            code(f"{{ static const unsigned char kTag[] = {{{arr}}}; "
                 f"{var} = AsnEncTagLen(b, {var}, kTag, {len(octs)}); }}")


def inner_text(td):
    """What the type's own BDec writes when an inner tag of its explicit tags is wrong."""
    if td.wrong_tag_inner:
        return td.cname + "::BDec: ERROR - wrong tag"
    return "Unexpected Tag"


def own_codec(td):
    return td.own_codec()


def dec_rest(code, vars_, layers, core, tag, length, counter, inner_sites, target,
             inner_text="Unexpected Tag"):
    """Decodes what follows the first layer, whose tag and length have been read: the inner
    layers of explicit tags, the alternative's tag of a CHOICE, the content (target), and the
    end-of-contents of every indefinite outer length."""
    cur_t, cur_l = tag, length
    eocs = []
    rest = layers[1:] if layers else []
    for i, layer in enumerate(rest):
        t, ln = vars_.new("Tag"), vars_.new("Len")
        code(f"const AsnTag {t} = b.DecodeTag({counter}, env);")
        code(f"if ({not_cond(layer.accepts(), t)}) AsnDecodeError(b, env, {inner_sites[i]}, "
             f"{c_string(inner_text)});")
        code(f"const AsnLen {ln} = b.DecodeLength({counter}, env);")
        eocs.append(cur_l)
        cur_t, cur_l = t, ln
    if core == "choice" and layers:
        t, ln = vars_.new("Tag"), vars_.new("Len")
        code(f"const AsnTag {t} = b.DecodeTag({counter}, env);")
        code(f"const AsnLen {ln} = b.DecodeLength({counter}, env);")
        eocs.append(cur_l)
        cur_t, cur_l = t, ln
    target(cur_t, cur_l)
    for ln in reversed(eocs):
        code(f"if ({ln} == AsnIndefiniteLength) b.DecodeEndOfContents({counter}, env);")


class ModuleEmitter:
    def __init__(self, model):
        self.m = model
        self.order = model.ordered()
        model.assign_sites()
        self.opts = model.options

    # ---- includes --------------------------------------------------------------------------

    def foreign_header(self, td):
        return td.extern_header if td.extern_header else td.module.header_path()

    def header_includes(self):
        """Headers the header needs: those of classes held by value or used as base."""
        incs = []
        for td in self.order:
            if td.kind in ("sequence",):
                for mem in td.members():
                    if mem.embedded:
                        for d in mem.use.class_defs():
                            if d.module is not self.m or d.extern_header:
                                incs.append(self.foreign_header(d))
        return dedupe(incs)

    def source_includes(self):
        incs = []
        for td in self.order:
            for mem in td.members():
                for d in mem.use.class_defs():
                    if d.module is not self.m or d.extern_header:
                        incs.append(self.foreign_header(d))
        return dedupe(incs)

    def pointer_decls(self):
        """Classes of other modules (or hand-written ones) that this header names only through
        pointers; a declaration suffices."""
        names = []
        need_full = set()
        for td in self.order:
            for mem in td.members():
                for d in mem.use.class_defs():
                    if d.module is not self.m or d.extern_header:
                        if mem.embedded:
                            need_full.add(d.cname)
                        names.append(d.cname)
        return [n for n in dedupe(names) if n not in need_full]

    def uses_lists(self):
        for td in self.order:
            for mem in td.members():
                if mem.use.kind == "list":
                    return True
        return any(td.kind == "list" for td in self.m.defs.values())

    # ---- header ----------------------------------------------------------------------------

    def header(self):
        c = Code()
        c(f"// Generated by tools/asn1gen from {self.rel_source()}; do not edit.")
        c("#pragma once")
        c()
        c("#include <cstdint>")
        c()
        c('#include "csta/runtime/asn_buf.h"')
        if self.uses_lists():
            c('#include "csta/runtime/asn_list.h"')
        c('#include "csta/runtime/asn_prim.h"')
        for inc in self.header_includes():
            c(f'#include "{inc}"')
        c()
        c("namespace CSTA3V6 {")
        c()
        decls = [td.cname for td in self.order] + self.pointer_decls()
        for name in decls:
            c(f"class {name};")
        if decls:
            c()
        for td in self.order:
            self.declare(c, td)
            c()
        aliases = [td for td in self.m.defs.values() if td.kind in ("alias", "list")]
        for td in aliases:
            use = td.as_use(td.loc)
            c(f"using {td.cname} = {use.cxx()};")
        if aliases:
            c()
        c("}  // namespace CSTA3V6")
        return c.text()

    def rel_source(self):
        import os
        return os.path.relpath(self.m.path, self.m.universe.source_root).replace(os.sep, "/")

    def declare(self, c, td):
        k = td.kind
        name = td.cname
        if k in ("sequence", "choice"):
            c(f"class {name} : public AsnType {{")
            c(" public:")
            c.depth += 1
            if k == "choice":
                cids = ", ".join(f"{m.cid} = {i}" for i, m in enumerate(td.members()))
                if cids:  # a CHOICE without alternatives yet has no enumerators
                    c(f"enum : int {{ {cids} }};")
                    c()
                c("int choiceId = 0;           // the chosen alternative")
                c("AsnType* value = nullptr;   // owned; its object, or null")
                c()
                c("// Per alternative: set_x() makes it the chosen one with a new default value,")
                c("// set_x(v) with a copy of v; both return it. get_x() is the value when x is")
                c("// the chosen alternative, otherwise null.")
                for m in td.members():
                    t = m.use.cxx()
                    s = m.cid[:-3]
                    c(f"{t}& set_{s}();")
                    c(f"{t}& set_{s}(const {t}& v);")
                    c(f"const {t}* get_{s}() const;")
                    c(f"{t}* get_{s}();")
            else:
                for m in td.members():
                    if m.embedded:
                        c(f"{m.use.cxx()} {m.cname};")
                    else:
                        c(f"{m.use.cxx()}* {m.cname} = nullptr;")
            c()
            c(f"{name}() = default;")
            c(f"{name}(const {name}& other);")
            c(f"~{name}() override;")
            c(f"{name}& operator=(const {name}& other);")
            c()
            c("AsnLen BEncContent(AsnBuf& b) const;")
            if self.has_benc(td):
                c("AsnLen BEnc(AsnBuf& b) const;")
            c("void BDecContent(AsnBuf& b, AsnTag tag, AsnLen elmtLen, AsnLen& bytesDecoded, "
              "DecodeEnv& env);")
            c("void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);")
            c("obgstream& Print(obgstream& os) const override;")
            opens = [m for m in td.members() if m.use.kind == "open"]
            for m in opens:
                h = m.open_hook
                c()
                c(f"// Hand-written: the open value '{m.name or m.cname}', whose type the other "
                  "components select.")
                c(f"AsnType* Create{h}() const;")
                c(f"AsnLen Encode{h}(AsnBuf& b) const;")
                c(f"void Decode{h}(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);")
                if m.open_assign:
                    c(f"AsnType* Assign{h}(const {name}& other);")
            c.depth -= 1
            c("};")
            return
        base = td.base()
        c(f"class {name} : public {base} {{")
        c(" public:")
        c.depth += 1
        if k == "bits":
            c(f"{name}() : AsnBits({td.bit_count}) {{}}")
        else:
            c(f"{name}() = default;")
        if k in ("enum", "namedint", "int"):
            c(f"{name}(std::int32_t v) : {base}(v) {{}}  // NOLINT: converts like the number")
            c(f"using {base}::operator=;")
        if k == "bool":
            c(f"{name}(bool v) : AsnBool(v) {{}}  // NOLINT: converts like the flag")
            c("using AsnBool::operator=;")
        if own_codec(td) or k == "enum":
            c("AsnLen BEnc(AsnBuf& b) const;")
        if own_codec(td):
            c("void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);")
        if k in ("enum", "namedint") or (k == "bits" and td.named):
            c("obgstream& Print(obgstream& os) const override;")
        c.depth -= 1
        c("};")

    def has_benc(self, td):
        if td.kind == "choice" and not td.is_tagged():
            return self.opts["choice-benc"] == "on"
        return True

    # ---- sources ---------------------------------------------------------------------------

    def sources(self):
        n = max(1, min(self.opts["split"], len(self.order) or 1))
        weights = [1 + len(td.members()) + len(td.named) for td in self.order]
        total = sum(weights) or 1
        groups = [[] for _ in range(n)]
        acc = 0
        for td, w in zip(self.order, weights):
            idx = min(n - 1, acc * n // total)
            groups[idx].append(td)
            acc += w
        out = []
        for g in groups:
            c = Code()
            c(f"// Generated by tools/asn1gen from {self.rel_source()}; do not edit.")
            c(f'#include "{self.m.header_path()}"')
            c()
            c('#include "csta/asn1/gen_support.h"')
            c('#include "csta/runtime/obgstream.h"')
            for inc in self.source_includes():
                c(f'#include "{inc}"')
            c()
            c("namespace CSTA3V6 {")
            for td in g:
                c()
                c(f"// ---- {td.name} " + "-" * max(4, 90 - len(td.name)))
                self.define(c, td)
            c()
            c("}  // namespace CSTA3V6")
            out.append(c.text())
        while len(out) < self.opts["split"]:
            out.append(f"// Generated by tools/asn1gen from {self.rel_source()}; do not edit.\n"
                       "// (no types fall into this part)\n")
        return out

    def define(self, c, td):
        if td.kind == "sequence":
            self.define_sequence(c, td)
        elif td.kind == "choice":
            self.define_choice(c, td)
        else:
            self.define_simple(c, td)

    # ---- simple types ----------------------------------------------------------------------

    def define_simple(self, c, td):
        name = td.cname
        k = td.kind
        layers, _ = td.own_layers()
        if own_codec(td) or k == "enum":
            c()
            c.open(f"AsnLen {name}::BEnc(AsnBuf& b) const")
            c("AsnLen l = BEncContent(b);")
            wrap_layers(c, layers, "l")
            c("return l;")
            c.close()
        if own_codec(td):
            c()
            c.open(f"void {name}::BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env)")
            c("const AsnTag tag = b.DecodeTag(bytesDecoded, env);")
            c(f"if ({not_cond(layers[0].accepts(), 'tag')}) AsnDecodeError(b, env, "
              f"{td.sites['wrongtag']}, {c_string(name + '::BDec: ERROR - wrong tag')});")
            c("const AsnLen elmtLen = b.DecodeLength(bytesDecoded, env);")

            def target(t, ln):
                c(f"BDecContent(b, {t}, {ln}, bytesDecoded, env);")

            dec_rest(c, Vars(), layers, "prim", "tag", "elmtLen", "bytesDecoded",
                     td.sites["own_inner"], target, inner_text(td))
            c.close()
        if k in ("enum", "namedint"):
            c()
            c.open(f"obgstream& {name}::Print(obgstream& os) const")
            if td.named:
                items = ", ".join(f"{{{v}, {c_string(n)}}}" for n, v in td.named)
                c(f"static const AsnNamedNumber kNames[] = {{{items}}};")
                c(f"return AsnPrintNamedNumber(os, *this, kNames, {len(td.named)});")
            else:
                c("return AsnPrintNamedNumber(os, *this, nullptr, 0);")
            c.close()
        if k == "bits" and td.named:
            c()
            c.open(f"obgstream& {name}::Print(obgstream& os) const")
            items = ", ".join(f"{{{v}, {c_string(n)}}}" for n, v in td.named)
            c(f"static const AsnNamedBit kBits[] = {{{items}}};")
            c(f"return AsnPrintNamedBits(os, *this, kBits, {len(td.named)});")
            c.close()

    # ---- SEQUENCE --------------------------------------------------------------------------

    def define_sequence(self, c, td):
        name = td.cname
        mems = td.members()
        # copy constructor, destructor, assignment
        c()
        # Delegating to the default constructor, so that a copy that throws half-way still
        # frees what it made.
        c(f"{name}::{name}(const {name}& other) : {name}() {{ *this = other; }}")
        c()
        c.open(f"{name}::~{name}()")
        for m in mems:
            if not m.embedded:
                c(f"delete this->{m.cname};")
        c.close()
        c()
        c.open(f"{name}& {name}::operator=(const {name}& other)")
        c("if (this == &other) return *this;")
        for m in mems:
            n = "this->" + m.cname
            o = "other." + m.cname
            if m.embedded:
                c(f"{n} = {o};")
            elif m.use.kind == "open":
                h = m.open_hook
                c(f"delete {n};")
                c(f"{n} = nullptr;")
                if m.open_assign:
                    c.open(f"if ({o})")
                    c(f"{n} = this->Create{h}();")
                    c(f"this->Assign{h}(other);")
                    c.close()
                else:
                    c(f"if ({o}) {n} = this->Create{h}();")
            else:
                t = m.use.cxx()
                c.open(f"if ({o})")
                c(f"if (!{n}) {n} = new {t};")
                c(f"*{n} = *{o};")
                c.close("} else {")
                c.depth += 1
                c(f"delete {n};")
                c(f"{n} = nullptr;")
                c.close()
        c("return *this;")
        c.close()
        # encoding
        c()
        c.open(f"AsnLen {name}::BEncContent(AsnBuf& b) const")
        c("AsnLen total = 0;")
        for m in reversed(mems):
            self.encode_member(c, m)
        c("return total;")
        c.close()
        c()
        c.open(f"AsnLen {name}::BEnc(AsnBuf& b) const")
        c("AsnLen l = BEncContent(b);")
        wrap_layers(c, td.own_layers()[0], "l")
        c("return l;")
        c.close()
        # decoding
        self.define_sequence_decode(c, td)
        c()
        c.open(f"void {name}::BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env)")
        layers, _ = td.own_layers()
        c("const AsnTag tag = b.DecodeTag(bytesDecoded, env);")
        c(f"if ({not_cond([layers[0].tag_value()], 'tag')}) AsnDecodeError(b, env, "
          f"{td.sites['wrongtag']}, {c_string(name + '::BDec: ERROR - wrong tag')});")
        c("const AsnLen elmtLen = b.DecodeLength(bytesDecoded, env);")

        def target(t, ln):
            c(f"BDecContent(b, {t}, {ln}, bytesDecoded, env);")

        dec_rest(c, Vars(), layers, "prim", "tag", "elmtLen", "bytesDecoded",
                 td.sites["own_inner"], target)
        c.close()
        self.define_sequence_print(c, td)

    def encode_member(self, c, m):
        n = "this->" + m.cname
        if m.use.kind == "open":
            c(f"if ({n}) total += this->Encode{m.open_hook}(b);")
            return
        layers, _ = m.use.layers()
        ref = f"{n}." if m.embedded else f"{n}->"
        if m.embedded:
            c.open("")
        else:
            c.open(f"if ({n})")
        c(f"AsnLen l = {ref}BEncContent(b);")
        wrap_layers(c, layers, "l")
        c("total += l;")
        if not m.embedded and not m.optional:
            c.close("} else {")
            c.depth += 1
            c("AsnEncodeFail(b);  // a mandatory component is missing: the value cannot be sent")
            c.close()
        else:
            c.close()

    def define_sequence_decode(self, c, td):
        name = td.cname
        mems = td.members()
        n = len(mems)
        opt_after = [all(x.optional for x in mems[i + 1:]) for i in range(n)]
        all_opt = all(m.optional for m in mems)
        # end checks: at the start (all optional) and after element i when only optional ones
        # follow and i is not the last one (an open element checks for itself)
        check_after = [opt_after[i] and i < n - 1 and mems[i + 1].use.kind != "open"
                       for i in range(n)]
        has_complete = all_opt or any(check_after) or any(m.use.kind == "open" for m in mems)
        c()
        c.open(f"void {name}::BDecContent(AsnBuf& b, AsnTag /*tag*/, AsnLen elmtLen0, "
               "AsnLen& bytesDecoded, DecodeEnv& env)")
        c("AsnLen seqBytesDecoded = 0;")
        c("AsnTag tag1 = 0;")
        if has_complete:
            c("bool complete = false;")
        if all_opt and not (n and mems[0].use.kind == "open"):
            c("complete = AsnSeqEndCheck(b, elmtLen0, seqBytesDecoded, tag1, env);")
        elif n:
            c("tag1 = b.DecodeTag(seqBytesDecoded, env);")
        vars_ = Vars()
        end_check_before = all_opt
        for i, m in enumerate(mems):
            if m.use.kind == "open":
                self.decode_open(c, m)
                continue
            tags = m.use.first_tags()
            guard = "!complete && " if (end_check_before and m.optional) else ""
            c.open(f"if ({guard}{cond(tags, 'tag1')})")
            c("const AsnLen elmtLen1 = b.DecodeLength(seqBytesDecoded, env);")
            layers, core = m.use.layers()
            mn = "this->" + m.cname

            def target(t, ln, m=m, mn=mn):
                if m.embedded:
                    c(f"{mn}.BDecContent(b, {t}, {ln}, seqBytesDecoded, env);")
                else:
                    c(f"delete {mn};")
                    c(f"{mn} = new {m.use.cxx()};")
                    c(f"{mn}->BDecContent(b, {t}, {ln}, seqBytesDecoded, env);")
                if m.call_id_hook:
                    ref = f"&{mn}" if m.embedded else mn
                    c(f"if (b.callIdHook) b.callIdHook({ref});")

            dec_rest(c, vars_, layers, core, "tag1", "elmtLen1", "seqBytesDecoded",
                     m.sites_inner, target)
            if i < n - 1 and mems[i + 1].use.kind != "open":
                if check_after[i]:
                    c("complete = AsnSeqEndCheck(b, elmtLen0, seqBytesDecoded, tag1, env);")
                else:
                    c("tag1 = b.DecodeTag(seqBytesDecoded, env);")
            if not m.optional:
                c.close("} else {")
                c.depth += 1
                text = f"ERROR - SEQUENCE is missing non-optional elmt '{m.name or ''}'."
                c(f"AsnDecodeError(b, env, {m.site_missing}, {c_string(text)});")
                c.close()
            else:
                c.close()
            if check_after[i]:
                end_check_before = True
        if has_complete:
            c.open("if (!complete)")
        c.open("if (elmtLen0 == AsnIndefiniteLength)")
        c("b.DecodeEndOfContents(seqBytesDecoded, env);")
        c.close("} else if (seqBytesDecoded != elmtLen0) {")
        c.depth += 1
        c(f"AsnDecodeError(b, env, {td.sites['length']}, "
          '"ERROR - Length discrepancy on sequence.");')
        c.close()
        if has_complete:
            c.close()
        c("bytesDecoded += seqBytesDecoded;")
        c.close()

    def decode_open(self, c, m):
        n = "this->" + m.cname
        h = m.open_hook
        c.open("if (elmtLen0 == AsnIndefiniteLength ? b.PeekByte() == 0 "
               ": seqBytesDecoded == elmtLen0)")
        c("if (elmtLen0 == AsnIndefiniteLength) b.DecodeEndOfContents(seqBytesDecoded, env);")
        c("complete = true;")
        c.close("} else {")
        c.depth += 1
        c(f"delete {n};")
        c(f"{n} = this->Create{h}();")
        c(f"this->Decode{h}(b, seqBytesDecoded, env);")
        c.close()

    def define_sequence_print(self, c, td):
        name = td.cname
        mems = td.members()
        rule = self.opts["print-separators"]
        # What stands before each element: nothing, "," always, or "," when an element was
        # printed before it (known only at run time when all earlier ones are pointers).
        state = "no"
        plan = []
        for i, m in enumerate(mems):
            if rule == "after-mandatory" and i > 0 and (
                    not mems[i - 1].optional or any(x.embedded for x in mems[:i])):
                sep = "always"
            else:
                sep = {"no": "none", "yes": "always", "maybe": "if-printed"}[state]
            plan.append((m, sep))
            if m.embedded:
                state = "yes"
            elif state == "no":
                state = "maybe"
        c()
        c.open(f"obgstream& {name}::Print(obgstream& os) const")
        c("if (!os.indented) os << EndLine << WriteIndent;")
        c('os << "{ " << SequenceRemark << EndLine << IndentIn;')
        if any(sep == "if-printed" for _, sep in plan):
            c("bool printed = false;")
        for i, (m, sep) in enumerate(plan):
            value = f"this->{m.cname}" if m.embedded else f"*this->{m.cname}"
            label = f" << {c_string(m.name)}" if m.name else ""
            body = []
            if sep == "always":
                body.append('os << "," << EndLine;')
            elif sep == "if-printed":
                body.append('if (printed) os << "," << EndLine;')
            body.append(f"os << WriteIndent{label} << {value};")
            if any(s == "if-printed" for _, s in plan[i + 1:]):
                body.append("printed = true;")
            if m.embedded:
                for line in body:
                    c(line)
            else:
                c.open(f"if (this->{m.cname})")
                for line in body:
                    c(line)
                c.close()
        c('return os << IndentOut << EndLine << WriteIndent << "}";')
        c.close()

    # ---- CHOICE ----------------------------------------------------------------------------

    def define_choice(self, c, td):
        name = td.cname
        mems = td.members()
        c()
        c(f"{name}::{name}(const {name}& other) : {name}() {{ *this = other; }}")
        c()
        c(f"{name}::~{name}() {{ delete value; }}")
        c()
        # A value that is not of the class its choiceId names is refused: the copy throws and
        # leaves the target as it was, the encoding fails.
        c.open(f"{name}& {name}::operator=(const {name}& other)")
        c("if (this == &other) return *this;")
        c("AsnType* copy = nullptr;")
        c.open("if (other.value)")
        c.open("switch (other.choiceId)")
        for m in mems:
            t = m.use.cxx()
            c(f"case {m.cid}: if (AsnIsAlternative<{t}>(other.value)) "
              f"copy = new {t}(*static_cast<const {t}*>(other.value)); break;")
        c("default: break;")
        c.close()
        c(f"if (!copy) AsnChoiceMismatch({c_string(name)});")
        c.close()
        c("delete value;")
        c("value = copy;")
        c("choiceId = other.choiceId;")
        c("return *this;")
        c.close()
        c()
        for m in mems:
            t = m.use.cxx()
            s = m.cid[:-3]
            c(f"{t}& {name}::set_{s}() {{ return AsnChoose<{t}>(value, choiceId, {m.cid}); }}")
            c(f"{t}& {name}::set_{s}(const {t}& from) {{ "
              f"return AsnChoose<{t}>(value, choiceId, {m.cid}, from); }}")
            c(f"const {t}* {name}::get_{s}() const {{ "
              f"return AsnChosen<{t}>(value, choiceId, {m.cid}); }}")
            c(f"{t}* {name}::get_{s}() {{ return AsnChosen<{t}>(value, choiceId, {m.cid}); }}")
        c()
        c.open(f"AsnLen {name}::BEncContent(AsnBuf& b) const")
        if not mems:
            c("(void)b;  // no alternative yet")
        c("if (!value) return 0;")
        c.open("switch (choiceId)")
        for m in mems:
            t = m.use.cxx()
            c.open(f"case {m.cid}:")
            c(f"if (!AsnIsAlternative<{t}>(value)) break;")
            c(f"AsnLen l = static_cast<const {t}*>(value)->BEncContent(b);")
            wrap_layers(c, m.use.layers()[0], "l")
            c("return l;")
            c.close()
        c("default: break;")
        c.close()
        c("AsnEncodeFail(b);")
        c("return 0;")
        c.close()
        layers, _ = td.own_layers()
        if self.has_benc(td):
            c()
            c.open(f"AsnLen {name}::BEnc(AsnBuf& b) const")
            if layers:
                c("AsnLen l = BEncContent(b);")
                wrap_layers(c, layers, "l")
                c("return l;")
            else:
                c("return BEncContent(b);")
            c.close()
        c()
        c.open(f"void {name}::BDecContent(AsnBuf& b, AsnTag tag, AsnLen elmtLen, "
               "AsnLen& bytesDecoded, DecodeEnv& env)")
        if not mems:
            c("(void)elmtLen;  // no alternative yet: every tag is unexpected")
            c("(void)bytesDecoded;")
        c("delete value;")
        c("value = nullptr;")
        c.open("switch (tag)")
        vars_ = Vars()
        for m in mems:
            for t in m.use.first_tags():
                c(f"case {hexs(t)}:")
            c.depth += 1
            c.open("")
            c(f"choiceId = {m.cid};")
            ty = m.use.cxx()
            alt_layers, alt_core = m.use.layers()

            def target(t, ln, ty=ty):
                c(f"auto* v = new {ty};")
                c("value = v;")
                c(f"v->BDecContent(b, {t}, {ln}, bytesDecoded, env);")

            dec_rest(c, vars_, alt_layers, alt_core, "tag", "elmtLen", "bytesDecoded",
                     m.sites_inner, target)
            c("break;")
            c.close()
            c.depth -= 1
        c("default:")
        c.depth += 1
        c(f'AsnDecodeError(b, env, {td.sites["choice"]}, "ERROR - unexpected tag in CHOICE");')
        c.depth -= 1
        c.close()
        c.close()
        c()
        c.open(f"void {name}::BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env)")
        c("const AsnTag tag = b.DecodeTag(bytesDecoded, env);")
        if layers:
            c(f"if ({not_cond([layers[0].tag_value()], 'tag')}) AsnDecodeError(b, env, "
              f"{td.sites['wrongtag']}, {c_string(name + '::BDec: ERROR - wrong tag')});")
        c("const AsnLen elmtLen = b.DecodeLength(bytesDecoded, env);")
        if layers:
            def target(t, ln):
                c(f"BDecContent(b, {t}, {ln}, bytesDecoded, env);")

            dec_rest(c, Vars(), layers, "choice", "tag", "elmtLen", "bytesDecoded",
                     td.sites["own_inner"], target)
        else:
            c("BDecContent(b, tag, elmtLen, bytesDecoded, env);")
        c.close()
        c()
        c.open(f"obgstream& {name}::Print(obgstream& os) const")
        c("if (!value) return os;")
        c.open("switch (choiceId)")
        for m in mems:
            if m.name:
                c(f'case {m.cid}: if (!os.indented) os << "."; '
                  f"os << {c_string(m.name)} << *value; break;")
            else:
                c(f"case {m.cid}: os << *value; break;")
        c("default: break;")
        c.close()
        c("return os;")
        c.close()


def dedupe(items):
    seen = set()
    out = []
    for x in items:
        if x not in seen:
            seen.add(x)
            out.append(x)
    return out
