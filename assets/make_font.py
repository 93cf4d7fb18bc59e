#!/usr/bin/env python3
"""Makes the game's own face, a subset of the Song face that Debian ships.

    make_font.py --face TTC --ttf OUT.ttf --woff2 OUT.woff2 SOURCE...

The subset holds every character of the string literals in the SOURCE files
(the game's fixed texts) and all printable ASCII (names, scores), with the
face's own bitmap strikes for the small sizes. It is renamed so that it never
stands in for the installed face, and the same input gives the same bytes.
"""

import argparse
import os
import re
import sys
import tempfile
import unicodedata

from fontTools import subset
from fontTools.ttLib import TTCollection

SOURCE_FAMILY = "AR PL UMing CN"
FAMILY = "Quellon Song"
POSTSCRIPT_NAME = "QuellonSong"

# Comments are skipped so that only the program's own texts count. A raw
# string is R"delim(...)delim"; other literals may carry escapes.
_TOKEN = re.compile(
    r'//[^\n]*'
    r'|/\*.*?\*/'
    r'|(?:u8|[uUL])?R"(?P<delim>[^()\\\s"]{0,16})\((?P<raw>.*?)\)(?P=delim)"'
    r'|(?:u8|[uUL])?"(?P<text>(?:\\.|[^"\\\n])*)"'
    r"|(?:u8|[uUL])?'(?:\\.|[^'\\\n])*'",
    re.DOTALL)
_ESCAPE = re.compile(r'\\(?:u([0-9A-Fa-f]{4})|U([0-9A-Fa-f]{8})|x[0-9A-Fa-f]+|[0-7]{1,3}|.)', re.DOTALL)


def _unescape(text):
    # Byte escapes (\x, octal) and the simple ones stand for ASCII or
    # control characters, which the ASCII range covers or nobody draws.
    def one(m):
        code = m.group(1) or m.group(2)
        return chr(int(code, 16)) if code else ""
    return _ESCAPE.sub(one, text)


def literal_characters(source):
    """The characters of the string literals in C++ source text."""
    found = set()
    for m in _TOKEN.finditer(source):
        if m.group("raw") is not None:
            found.update(m.group("raw"))
        elif m.group("text") is not None:
            found.update(_unescape(m.group("text")))
    return {c for c in found if not unicodedata.category(c).startswith("C")}


def wanted_characters(paths):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                chars |= literal_characters(f.read())
        except (OSError, UnicodeDecodeError) as e:
            raise SystemExit(f"make_font: cannot read the texts in {path}: {e}")
    return chars


def load_face(path, options):
    try:
        collection = TTCollection(path, lazy=True)
    except Exception as e:  # fontTools raises many kinds on a bad file
        raise SystemExit(f"make_font: {path} is not a font collection: {e}")
    for number, face in enumerate(collection.fonts):
        if face["name"].getDebugName(1) == SOURCE_FAMILY:
            options.font_number = number
            return subset.load_font(path, options)
    raise SystemExit(f'make_font: {path} holds no face "{SOURCE_FAMILY}"')


def rename(font):
    version = (font["name"].getDebugName(5) or "").replace("Version", "").strip()
    names = {
        1: FAMILY,
        3: f"{FAMILY}: subset of {SOURCE_FAMILY} {version}",
        4: FAMILY,
        6: POSTSCRIPT_NAME,
    }
    table = font["name"]
    for record in list(table.names):
        if record.nameID in names:
            table.setName(names[record.nameID], record.nameID, record.platformID, record.platEncID, record.langID)


def write_atomically(font, options, flavor, path):
    # A failed run must not leave a file that looks up to date.
    folder = os.path.dirname(os.path.abspath(path))
    fd, scratch = tempfile.mkstemp(dir=folder, prefix=".make_font.")
    os.close(fd)
    try:
        options.flavor = flavor
        subset.save_font(font, scratch, options)
        os.chmod(scratch, 0o644)
        os.replace(scratch, path)
    except BaseException:
        os.unlink(scratch)
        raise


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--face", required=True, help="the installed collection (uming.ttc)")
    parser.add_argument("--ttf", required=True)
    parser.add_argument("--woff2", required=True)
    parser.add_argument("sources", nargs="+", help="source files whose string literals the game shows")
    args = parser.parse_args(argv)

    chars = wanted_characters(args.sources)

    options = subset.Options()
    # The bitmap strikes are what keeps the small sizes crisp.
    options.drop_tables = [t for t in options.drop_tables if t not in ("EBDT", "EBLC", "EBSC")]
    options.drop_tables += ["BDF", "FFTM"]  # tables the subsetter cannot cut down; no renderer needs them
    options.name_IDs = ["*"]  # the licence and its notices stay with the face
    options.notdef_outline = True
    options.recalc_timestamp = False  # head keeps the face's dates: same bytes every build
    font = load_face(args.face, options)

    cmap = font.getBestCmap()
    missing = sorted(c for c in chars if ord(c) not in cmap)
    if missing:
        listed = " ".join(f"U+{ord(c):04X} {c}" for c in missing)
        raise SystemExit(f'make_font: "{SOURCE_FAMILY}" lacks characters of the fixed texts: {listed}')

    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(ord(c) for c in chars))
    subsetter.subset(font)
    rename(font)

    write_atomically(font, options, None, args.ttf)
    write_atomically(font, options, "woff2", args.woff2)


if __name__ == "__main__":
    main(sys.argv[1:])
