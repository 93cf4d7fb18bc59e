#!/usr/bin/env python3
"""The game's own face as the build cut it, and its cutter on fresh runs.

    font_test.py --ttf F --woff2 F --face TTC --script make_font.py --root SRC SOURCE... [-- unittest args]

SOURCE are the files the build took the texts from; --root is the source
tree, whose shells' files are read on their own to find every fixed text.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

from fontTools.ttLib import TTCollection, TTFont

ARGS = None
SIZES = range(11, 17)
SHELLS = ("game", "qt", "win32")

# Plain enough to differ from the cutter's reading: escapes are dropped, as
# they only ever stand for ASCII or control characters here.
LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|"((?:\\.|[^"\\\n])*)"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)


def shown_characters():
    """Every character of a string literal in the shells' C++ files."""
    chars = set()
    for shell in SHELLS:
        for folder, _, names in os.walk(os.path.join(ARGS.root, shell)):
            for name in names:
                if not name.endswith((".h", ".cpp")):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    for m in LITERAL.finditer(f.read()):
                        if m.group(1):
                            chars.update(re.sub(r"\\.", "", m.group(1)))
    return chars


def face(path):
    for font in TTCollection(path).fonts:
        if font["name"].getDebugName(1) == "AR PL UMing CN":
            return font
    raise AssertionError(f"{path} holds no AR PL UMing CN")


def bitmap(font, ppem, char):
    """The image and metrics of CHAR in the strike of PPEM pixels, or None."""
    for strike, data in zip(font["EBLC"].strikes, font["EBDT"].strikeData):
        if strike.bitmapSizeTable.ppemY != ppem:
            continue
        name = font.getBestCmap().get(ord(char))
        if name is None or name not in data:
            return None
        glyph = data[name]
        try:
            metrics = glyph.metrics
        except AttributeError:  # the metrics of the whole range
            metrics = next(t.metrics for t in strike.indexSubTables if name in t.names)
        return glyph.imageData, sorted(vars(metrics).items())
    return None


def cut(folder, sources, face_path=None):
    ttf, woff2 = os.path.join(folder, "a.ttf"), os.path.join(folder, "a.woff2")
    run = subprocess.run(
        [sys.executable, ARGS.script, "--face", face_path or ARGS.face, "--ttf", ttf, "--woff2", woff2, *sources],
        capture_output=True, text=True, timeout=120)
    return run, ttf, woff2


def read(path):
    with open(path, "rb") as f:
        return f.read()


class BuiltFace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ttf = TTFont(ARGS.ttf)
        cls.woff2 = TTFont(ARGS.woff2)
        cls.source = face(ARGS.face)

    def test_every_fixed_text_and_digit_is_in_both_files(self):
        wanted = {c for c in shown_characters() if c.isprintable()} | set("0123456789")
        self.assertTrue(any(ord(c) > 0x7F for c in wanted), "found no Chinese text in the sources")
        for font in (self.ttf, self.woff2):
            cmap = font.getBestCmap()
            missing = sorted(c for c in wanted if ord(c) not in cmap)
            self.assertEqual(missing, [], f"{font.reader.file.name} lacks these characters")

    def test_bitmap_strikes_11_to_16_px_are_the_faces_own(self):
        chars = sorted({c for c in shown_characters() if ord(c) > 0x7F} | set("0123456789"))
        for ppem in SIZES:
            for char in chars:
                with self.subTest(ppem=ppem, char=char):
                    expected = bitmap(self.source, ppem, char)
                    self.assertIsNotNone(expected, "the installed face has no such bitmap")
                    self.assertEqual(bitmap(self.ttf, ppem, char), expected)

    def test_own_family_name_and_the_licence_kept(self):
        for font in (self.ttf, self.woff2):
            names = font["name"]
            self.assertEqual(names.getDebugName(1), "Quellon Song")
            self.assertNotIn("UMing", names.getDebugName(4) + names.getDebugName(6))
            self.assertIn("ARPHIC PUBLIC LICENSE", names.getDebugName(13))
            self.assertIn("Arphic Technology", names.getDebugName(0))

    def test_a_fresh_cut_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as one, tempfile.TemporaryDirectory() as two:
            for folder in (one, two):
                run, ttf, woff2 = cut(folder, ARGS.sources)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr, "", "a normal cut prints nothing")
                self.assertEqual(read(ttf), read(ARGS.ttf))
                self.assertEqual(read(woff2), read(ARGS.woff2))


class Cutter(unittest.TestCase):
    def source(self, folder, text):
        path = os.path.join(folder, "texts.h")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_literals_count_comments_do_not(self):
        with tempfile.TemporaryDirectory() as folder:
            path = self.source(folder, '// 龍\n/* 鳳\n */ auto a = "\\u4E2D\\"x"; auto b = u8R"q(文")q"; char c = \'"\'; auto d = "山";\n')
            run, ttf, _ = cut(folder, [path])
            self.assertEqual(run.returncode, 0, run.stderr)
            cmap = TTFont(ttf).getBestCmap()
            for char, kept in (("中", True), ("文", True), ("山", True), ("龍", False), ("鳳", False)):
                with self.subTest(char=char):
                    self.assertEqual(ord(char) in cmap, kept)

    def test_bad_input_is_named_and_writes_nothing(self):
        cases = (  # what, the source's text (None: no such file), the face, the message
            ("a character the face lacks", 'auto a = "\\U0001F600";', None, "U+1F600"),
            ("a missing source", None, None, "gone.h"),
            ("a face that is no collection", '"a"', ARGS.script, "not a font collection"),
        )
        for what, text, face_path, message in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                source = self.source(folder, text) if text is not None else os.path.join(folder, "gone.h")
                run, ttf, woff2 = cut(folder, [source], face_path)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(message, run.stderr)
                self.assertNotIn("Traceback", run.stderr)
                self.assertFalse(os.path.exists(ttf) or os.path.exists(woff2))
                self.assertEqual([n for n in os.listdir(folder) if n.startswith(".")], [], "scratch files left")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--ttf", "--woff2", "--face", "--script", "--root"):
        parser.add_argument(option, required=True)
    parser.add_argument("sources", nargs="+")
    argv = sys.argv[1:]
    rest = []
    if "--" in argv:
        argv, rest = argv[: argv.index("--")], argv[argv.index("--") + 1 :]
    ARGS = parser.parse_args(argv)
    unittest.main(argv=[sys.argv[0], *rest])
