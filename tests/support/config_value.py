"""One attribute of the root element of an XML file the program wrote
(data\\config.cfg), as bytes with the XML entities decoded, read without an
XML parser: a file in a single-byte code page holds bytes that are not UTF-8,
and a file that a fault left unreadable must still be reported.

config_value.py FILE NAME prints the value (Python bytes notation) or
"missing"; config_value.py FILE NAME --raw writes its bytes alone;
config_value.py FILE NAME VALUE exits 0 when the value's bytes are VALUE's
(given as the shell passed them), config_value.py FILE NAME --prefix VALUE
when they begin with VALUE's. A NAME ending in '*' stands for every
attribute whose name begins with the rest: one of them must match."""

import os
import re
import sys

ENTITIES = {b"amp": b"&", b"lt": b"<", b"gt": b">", b"quot": b'"', b"apos": b"'"}


def decode(raw):
    def one(m):
        name = m.group(1)
        if name in ENTITIES:
            return ENTITIES[name]
        code = int(name[2:], 16) if name[:2] in (b"#x", b"#X") else int(name[1:])
        return bytes([code]) if code < 256 else chr(code).encode("utf-8")

    return re.sub(rb"&(#[xX][0-9a-fA-F]+|#[0-9]+|[a-z]+);", one, raw)


def value(data, name):
    """The decoded value of the first attribute NAME, or None."""
    m = re.search(rb"[\s<]" + re.escape(name) + rb"\s*=\s*(\"([^\"]*)\"|'([^']*)')", data)
    if not m:
        return None
    return decode(m.group(2) if m.group(2) is not None else m.group(3))


def values(data, name):
    if not name.endswith(b"*"):
        return [value(data, name)]
    names = re.findall(rb"[\s<](" + re.escape(name[:-1]) + rb"[\w.-]*)\s*=", data)
    return [value(data, n) for n in names]


if __name__ == "__main__":
    try:
        data = open(sys.argv[1], "rb").read()
    except OSError:
        data = b""
    name = os.fsencode(sys.argv[2])
    args = sys.argv[3:]
    found = values(data, name)
    if not args:
        print(" ".join("missing" if v is None else repr(v) for v in found) or "missing")
        sys.exit(0)
    if args == ["--raw"]:
        sys.stdout.buffer.write(found[0] or b"")
        sys.exit(0 if found[0] is not None else 1)
    prefix = args[0] == "--prefix"
    want = os.fsencode(args[-1])
    ok = any(v is not None and (v.startswith(want) if prefix else v == want) for v in found)
    sys.exit(0 if ok else 1)
