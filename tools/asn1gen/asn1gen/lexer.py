"""Tokens of an ASN.1 module.

Comments run from "--" to the next "--" or the end of the line, or from "/*" to "*/".
A comment that starts with "--#" is an annotation for the generator: it runs to the end of
the line and becomes one ANNOT token.
"""

from dataclasses import dataclass

from .errors import ModuleError


@dataclass(frozen=True)
class Loc:
    file: str
    line: int


@dataclass
class Token:
    kind: str   # IDENT, NUMBER, STRING, BSTRING, HSTRING, ANNOT, PUNCT, EOF
    text: str
    loc: Loc

    def __repr__(self):
        return f"{self.kind}({self.text!r})@{self.loc.line}"


_PUNCT = ["::=", "...", "..", "{", "}", "[", "]", "(", ")", ",", ";", "|", "-", "<", ">",
          "@", ".", "!", "^", ":", "&"]


def describe(tok):
    if tok.kind == "EOF":
        return "end of file"
    if tok.kind == "ANNOT":
        return f"annotation '--#{tok.text}'"
    return f"'{tok.text}'"


def tokenize(text, file):
    tokens = []
    i = 0
    line = 1
    n = len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if text.startswith("--#", i):
            end = text.find("\n", i)
            if end < 0:
                end = n
            tokens.append(Token("ANNOT", text[i + 3:end].strip(), Loc(file, line)))
            i = end
            continue
        if text.startswith("--", i):
            j = i + 2
            while j < n and text[j] != "\n" and not text.startswith("--", j):
                j += 1
            i = j + 2 if text.startswith("--", j) else j
            continue
        if text.startswith("/*", i):
            depth = 0
            j = i
            start_line = line
            while j < n:
                if text.startswith("/*", j):
                    depth += 1
                    j += 2
                elif text.startswith("*/", j):
                    depth -= 1
                    j += 2
                    if depth == 0:
                        break
                else:
                    if text[j] == "\n":
                        line += 1
                    j += 1
            if depth != 0:
                raise ModuleError(file, start_line, "comment '/*' is not closed")
            i = j
            continue
        loc = Loc(file, line)
        if c.isalpha():
            j = i + 1
            while j < n:
                if text[j].isalnum() or text[j] == "_":
                    j += 1
                elif text[j] == "-" and j + 1 < n and (text[j + 1].isalnum() or text[j + 1] == "_"):
                    j += 1
                else:
                    break
            tokens.append(Token("IDENT", text[i:j], loc))
            i = j
            continue
        if c.isdigit():
            j = i
            while j < n and text[j].isdigit():
                j += 1
            tokens.append(Token("NUMBER", text[i:j], loc))
            i = j
            continue
        if c == '"':
            j = i + 1
            value = []
            while True:
                if j >= n:
                    raise ModuleError(file, loc.line, "string is not closed")
                if text[j] == '"':
                    if j + 1 < n and text[j + 1] == '"':
                        value.append('"')
                        j += 2
                        continue
                    break
                if text[j] == "\n":
                    line += 1
                value.append(text[j])
                j += 1
            tokens.append(Token("STRING", "".join(value), loc))
            i = j + 1
            continue
        if c == "'":
            j = text.find("'", i + 1)
            if j < 0 or j + 1 >= n or text[j + 1] not in "BbHh":
                raise ModuleError(file, loc.line, "bit or hex string must look like '0101'B or 'AF'H")
            body = "".join(text[i + 1:j].split())
            kind = "BSTRING" if text[j + 1] in "Bb" else "HSTRING"
            digits = "01" if kind == "BSTRING" else "0123456789ABCDEFabcdef"
            if any(ch not in digits for ch in body):
                raise ModuleError(file, loc.line, f"bad digit in '{body}'{text[j + 1]}")
            tokens.append(Token(kind, body, loc))
            i = j + 2
            continue
        for p in _PUNCT:
            if text.startswith(p, i):
                tokens.append(Token("PUNCT", p, loc))
                i += len(p)
                break
        else:
            raise ModuleError(file, line, f"unexpected character '{c}'")
    tokens.append(Token("EOF", "", Loc(file, line)))
    return tokens
