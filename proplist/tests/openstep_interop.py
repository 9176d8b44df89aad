"""Companion of interop_test.cpp: runs Debian's openstep_plist module as an
independent reader and writer of property lists. Values travel as a canonical
byte form, printed in hex:
  S<len>:<utf-8 bytes>  D<len>:<bytes>  A<n>:<items>  M<n>:<key value ...>

  openstep_interop.py read FILE   prints the canonical form of FILE as the
                                  module reads it
  openstep_interop.py write DIR   writes the module's own sample files into
                                  DIR, one line "NAME HEX" per file
"""
import os
import sys

import openstep_plist


def canonical(value, sort_keys=False):
    """The canonical form; `sort_keys` puts dictionary keys in the order in
    which the module's writer puts them (sorted), which is the order a file
    it writes holds."""
    if isinstance(value, str):
        raw = value.encode("utf-8", "surrogatepass")
        return b"S%d:" % len(raw) + raw
    if isinstance(value, bytes):
        return b"D%d:" % len(value) + value
    if isinstance(value, list):
        return b"A%d:" % len(value) + b"".join(canonical(v, sort_keys) for v in value)
    if isinstance(value, dict):
        items = sorted(value.items()) if sort_keys else value.items()
        return b"M%d:" % len(value) + b"".join(
            canonical(k) + canonical(v, sort_keys) for k, v in items
        )
    raise TypeError("unexpected %r" % type(value))


SAMPLES = {
    "settings": {
        "Background": ["solid", "#203040"],
        "Keys": {"Close": "Control+q", "Open": "Control+o"},
        "Rules": [{"Match": "xterm", "Order": "12"}, []],
        "Empty": {},
    },
    "escapes": {
        "quote\"back\\slash": "tab\tnew\nline\rret\x01\x1f\x7f",
        "": "empty key",
        "spaces and = ; signs": "",
        "number-like": ["12", "1.5", "-3", "0x1f"],
    },
    "unicode": {"caf\u00e9": "\u20ac 10, \U0001f600, \u65e5\u672c", "ascii": "plain"},
    "surrogates": {
        "a\ud800z": "\udc00",
        "two": "\ud800\ud800",
        "low then high": "\udc00\udbff",
        "with UTF-8": "caf\u00e9 \ud800",
    },
    "data": {"blob": b"\x00\x01\xfe\xff" * 5, "empty": b"", "one": b"\x7f"},
    "nested": [[["deep", {"a": [b"\x01", {"b": "c"}]}]], {}, ""],
}

VARIANTS = {
    "plain": {},
    "raw-unicode": {"unicode_escape": False},
    "indented": {"indent": 4},
}


def main():
    mode, target = sys.argv[1], sys.argv[2]
    if mode == "read":
        with open(target, "rb") as f:
            text = f.read().decode("utf-8")
        sys.stdout.write(canonical(openstep_plist.loads(text)).hex() + "\n")
    elif mode == "write":
        for name, value in SAMPLES.items():
            for variant, options in VARIANTS.items():
                file_name = "%s-%s.plist" % (name, variant)
                # Unescaped, a lone surrogate is written as the three bytes
                # that UTF-8 would give it.
                path = os.path.join(target, file_name)
                with open(path, "w", encoding="utf-8", errors="surrogatepass") as f:
                    f.write(openstep_plist.dumps(value, **options))
                sys.stdout.write("%s %s\n" % (file_name, canonical(value, True).hex()))
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
