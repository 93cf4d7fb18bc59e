#!/usr/bin/python3
"""The licence texts as the artefacts carry them.

    licence.py ROOT LICENSE_TXT [COPYRIGHT METAINFO]

The face's licence in the source tree is the text that Debian's
fonts-arphic-uming gives (unaltered, as that licence asks); LICENSE.txt, the
players' file, holds both texts verbatim; the .deb's copyright file is in
Debian's machine-readable format, each licence's text the source tree's; the
AppStream metadata names both by SPDX identifier.
"""
import re
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT = LICENSE_TXT = COPYRIGHT = METAINFO = None
FONT_COPYRIGHT = Path("/usr/share/doc/fonts-arphic-uming/copyright")


def mit():
    return (ROOT / "LICENSE").read_text(encoding="utf-8")


def arphic():
    return (ROOT / "assets/ARPHICPL.TXT").read_text(encoding="utf-8")


class Texts(unittest.TestCase):
    def test_mit_names_the_developers(self):
        self.assertTrue(mit().startswith("MIT License\n\nCopyright (c) 2026-2027 The Quellon developers\n"))

    def test_face_licence_is_debians(self):
        if not FONT_COPYRIGHT.exists():
            self.skipTest(f"{FONT_COPYRIGHT} is not installed")
        # Between the two rules of the package's copyright file.
        parts = re.split(r"^=+\n", FONT_COPYRIGHT.read_text(encoding="utf-8"), flags=re.M)
        self.assertGreaterEqual(len(parts), 3, f"{FONT_COPYRIGHT} has no licence between two rules")
        self.assertEqual(arphic().strip(), parts[1].strip())

    def test_players_file_holds_both(self):
        text = LICENSE_TXT.read_bytes().replace(b"\r\n", b"\n").decode("utf-8")
        self.assertIn(mit().strip(), text)
        self.assertIn(arphic().strip(), text)


class Package(unittest.TestCase):
    def setUp(self):
        if COPYRIGHT is None:
            self.skipTest("no .deb in this build")

    def test_copyright_is_machine_readable(self):
        try:
            from debian import copyright
        except ImportError:
            self.skipTest("python3-debian is not installed")
        with open(COPYRIGHT, encoding="utf-8") as f:
            parsed = copyright.Copyright(f, strict=True)
        self.assertEqual(parsed.header.format, "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        own = parsed.find_files_paragraph("qt/main.cpp")
        self.assertEqual(own.license.synopsis, "MIT")
        self.assertEqual(own.copyright.strip(), "2026-2027 The Quellon developers")
        face = parsed.find_files_paragraph("quellon-song.ttf")
        self.assertEqual(face.license.synopsis, "Arphic-1999")
        texts = {p.license.synopsis: p.license.text for p in parsed.all_license_paragraphs()}
        self.assertEqual(set(texts), {"MIT", "Arphic-1999"})
        self.assertEqual(texts["Arphic-1999"].strip(), arphic().strip())
        permission = mit()[mit().index("Permission is hereby granted"):]
        self.assertEqual(texts["MIT"].strip(), permission.strip())

    def test_appstream_names_both(self):
        licence = ET.parse(METAINFO).getroot().findtext("project_license")
        self.assertEqual(licence, "MIT AND Arphic-1999")


if __name__ == "__main__":
    args = sys.argv[1:]
    ROOT, LICENSE_TXT = Path(args[0]), Path(args[1])
    if len(args) >= 4:
        COPYRIGHT, METAINFO = Path(args[2]), Path(args[3])
    unittest.main(argv=[sys.argv[0], "-v"])
