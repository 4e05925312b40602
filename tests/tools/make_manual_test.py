#!/usr/bin/python3
"""Tests of scripts/make-manual, the generator of the user manual's PDF: its
text encoding and Markdown reading, its tables and pictures (damaged files
refused, transparency kept only where there is some) and the soundness and
sameness of what it writes. Run with the interpreter that has ReportLab
(Debian's python3-reportlab)."""

import importlib.machinery
import importlib.util
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def load(path, name):
    loader = importlib.machinery.SourceFileLoader(name, path)
    found = importlib.util.spec_from_loader(name, loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


manual = load(os.path.join(ROOT, "scripts", "make-manual"), "make_manual")
checker = load(os.path.join(ROOT, "tests", "tools", "check-pdf-structure"), "check_pdf_structure")


def png(width, height, channels, pixels):
    """A PNG of 8-bit pixels (rows of bytes)."""
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if channels == 4 else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def page_texts(pdf):
    """The decompressed content streams of a PDF, joined."""
    out = []
    for m in re.finditer(rb"<<(.*?)>>\s*stream\r?\n", pdf, re.S):
        length = int(re.search(rb"/Length (\d+)", m.group(1)).group(1))
        data = pdf[m.end():m.end() + length]
        if b"/Subtype /Image" in m.group(1):
            continue
        out.append(zlib.decompress(data) if b"FlateDecode" in m.group(1) else data)
    return b"\n".join(out)


class MakeManualTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, data):
        path = os.path.join(self.folder.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_characters_outside_winansi_are_mapped_or_refused_with_their_line(self):
        self.assertEqual(manual.encode("\u2212" + "3 dB \u2192 x \u00e9\u2013", "here"), "-3 dB -> x \u00e9\u2013")
        with self.assertRaises(manual.ManualError) as caught:
            manual.make_pdf("# Title\n\nfine\nnot \u4e00 fine\n", "manual.md", self.folder.name)
        self.assertIn("manual.md:4", str(caught.exception))
        self.assertIn("U+4E00", str(caught.exception))
        with self.assertRaises(manual.ManualError):
            manual.encode("tab\there", "here")

    def test_quotes_become_typographic_outside_code(self):
        runs = manual.parse_inline('say "Ok" or `"raw"`, it\'s **"bold"**', "x")
        self.assertEqual(runs, [(manual.REGULAR, "say \u201cOk\u201d or "), (manual.CODE, '"raw"'),
                                (manual.REGULAR, ", it\u2019s "), (manual.BOLD, "\u201cbold\u201d")])

    def test_markup_escapes_text_and_sets_bold_and_code(self):
        text = manual.markup([(manual.REGULAR, "a < b & c"), (manual.BOLD, "B"), (manual.CODE, "<x>")], 10.0)
        self.assertEqual(text, 'a &lt; b &amp; c<b>B</b><font face="Courier" size="9.00">&lt;x&gt;</font>')

    def test_table_columns_fill_the_text_width_and_hold_their_longest_word(self):
        cases = [
            [["A", "B"], ["1", "two"]],
            [["Control", "What it does"], ["Speed", "How many spectra a second the analyser computes " * 8]],
            [["x" * 40, "y"], ["Averylongwordwithoutanyspaceatall" * 2, "z"]],
        ]
        for rows in cases:
            runs = [[[(manual.REGULAR, cell)] for cell in row] for row in rows]
            widths = manual.column_widths(runs)
            self.assertAlmostEqual(sum(widths), manual.TEXT_WIDTH, places=3)
            for c in range(len(rows[0])):
                longest = max(manual.run_width([(manual.REGULAR, w)], manual.TABLE_SIZE, r == 0)
                              for r, row in enumerate(rows) for w in row[c].split())
                self.assertGreaterEqual(widths[c] - 2 * manual.TABLE_PADDING + 1e-6,
                                        min(longest, (manual.TEXT_WIDTH - 4 * manual.TABLE_PADDING) / 2))

    def test_damaged_or_missing_pictures_are_refused_with_their_line(self):
        good = png(4, 4, 3, [bytes(12)] * 4)
        cases = {"not a PNG": b"GIF89a" + good[6:], "cut short": good[:40], "empty": b""}
        for name, data in cases.items():
            with self.subTest(name):
                self.write("bad.png", data)
                with self.assertRaises(manual.ManualError) as caught:
                    manual.make_pdf("# T\n\n![Caption](bad.png)\n", "m.md", self.folder.name)
                self.assertIn("m.md:3", str(caught.exception))
        with self.assertRaises(manual.ManualError) as caught:
            manual.make_pdf("# T\n\n\n![Caption](missing.png)\n", "m.md", self.folder.name)
        self.assertIn("m.md:4", str(caught.exception))

    def test_only_a_picture_with_transparency_gets_a_soft_mask(self):
        opaque = [bytes((x * 40, y * 40, 9, 255)[c] for x in range(4) for c in range(4)) for y in range(3)]
        clear = [bytes((x * 40, y * 40, 9, 0 if x == 0 else 255)[c] for x in range(4) for c in range(4))
                 for y in range(3)]
        for name, pixels, masks in (("opaque.png", opaque, 0), ("clear.png", clear, 1)):
            with self.subTest(name):
                self.write(name, png(4, 3, 4, pixels))
                pdf = manual.make_pdf("# T\n\n![Caption](%s)\n" % name, "m.md", self.folder.name)
                self.assertEqual(pdf.count(b"/SMask"), masks)
                self.assertEqual(checker.check(pdf), [])

    def test_output_is_sound_paged_and_the_same_every_time(self):
        self.write("pic.png", png(8, 5, 3, [bytes(range(24))] * 5))
        text = ["# A Title", "", "![A picture](pic.png)", ""]
        for n in range(60):
            text += ["## Section %d" % n, "", "Some **bold** words and `code` in a paragraph. " * 5, "",
                     "- an item", "- another item", "", "| a | b |", "|---|---|", "| 1 | two words |", ""]
        markdown = "\n".join(text)
        first = manual.make_pdf(markdown, "test.md", self.folder.name)
        self.assertEqual(first, manual.make_pdf(markdown, "test.md", self.folder.name))
        self.assertTrue(first.startswith(b"%PDF-1.4"))
        self.assertEqual(checker.check(first), [])
        pages = len(re.findall(rb"/Type /Page\b", first))
        self.assertGreater(pages, 5)
        texts = page_texts(first)
        for n in range(1, pages + 1):
            self.assertIn(b"(Page %d of %d) Tj" % (n, pages), texts)
        self.assertEqual(texts.count(b"(Spectrel Vivez - User Manual) Tj"), pages)
        # The standard fonts, not embedded; the picture once.
        self.assertIn(b"/BaseFont /Helvetica-Bold", first)
        self.assertIn(b"/BaseFont /Courier", first)
        self.assertNotIn(b"/FontFile", first)
        self.assertEqual(first.count(b"/Subtype /Image"), 1)
        # No time of making.
        self.assertNotIn(datestamp(), first)

    def test_check_compares_the_committed_file(self):
        source = self.write("in.md", b"# T\n\nText.\n")
        output = os.path.join(self.folder.name, "out.pdf")
        script = os.path.join(ROOT, "scripts", "make-manual")
        run = lambda *args: subprocess.call([script, "--input", source, "--output", output] + list(args),
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual(run("--check"), 1)  # no file yet
        self.assertEqual(run(), 0)
        self.assertEqual(run("--check"), 0)
        with open(output, "r+b") as f:
            f.seek(20)
            f.write(b"X")
        self.assertEqual(run("--check"), 1)


def datestamp():
    """Today's date as PDF dates write it (D:YYYYMMDD)."""
    import time
    return time.strftime("D:%Y%m%d").encode()


if __name__ == "__main__":
    unittest.main()
