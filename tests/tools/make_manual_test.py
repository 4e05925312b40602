#!/usr/bin/env python3
"""Tests of scripts/make-manual, the generator of the user manual's PDF: its
text encoding, line wrapping and page breaks, its PNG reader (every scanline
filter, both colour types, damaged files) and the soundness and sameness of
what it writes."""

import importlib.machinery
import importlib.util
import os
import struct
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


def filtered_png(width, height, channels, pixels, filters):
    """A PNG of 8-bit pixels (rows of bytes), row y written with filter
    filters[y % len(filters)]."""
    bpp = channels
    raw = bytearray()
    previous = bytes(width * bpp)
    for y, row in enumerate(pixels):
        kind = filters[y % len(filters)]
        out = bytearray()
        for i, value in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 0:
                predictor = 0
            elif kind == 1:
                predictor = a
            elif kind == 2:
                predictor = b
            elif kind == 3:
                predictor = (a + b) >> 1
            else:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            out.append((value - predictor) & 0xFF)
        raw += bytes([kind]) + out
        previous = row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if channels == 4 else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw)))
            + chunk(b"IEND", b""))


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
        self.assertEqual(manual.encode("\u2212" + "3 dB \u2192 x \u00e9\u2013", "here"), b"-3 dB -> x \xe9\x96")
        with self.assertRaises(manual.ManualError) as caught:
            manual.make_pdf("# Title\n\nfine\nnot \u4e00 fine\n", "manual.md", self.folder.name)
        self.assertIn("manual.md:4", str(caught.exception))
        self.assertIn("U+4E00", str(caught.exception))
        with self.assertRaises(manual.ManualError):
            manual.encode("tab\there", "here")

    def test_quotes_become_typographic_outside_code(self):
        runs = manual.parse_inline('say "Ok" or `"raw"`, it\'s **"bold"**', "x")
        self.assertEqual(runs[0], (manual.REGULAR, b"say \x93Ok\x94 or "))
        self.assertEqual(runs[1], (manual.CODE, b'"raw"'))
        self.assertEqual(runs[2], (manual.REGULAR, b", it\x92s "))
        self.assertEqual(runs[3], (manual.BOLD, b"\x93bold\x94"))

    def test_lines_fit_their_width_and_long_words_are_cut(self):
        text = [(manual.REGULAR, b"The quick brown fox jumps over the lazy dog " * 6),
                (manual.BOLD, b"and a very long word: " + b"W" * 40)]
        for width in (60.0, 150.0, 400.0):
            lines = manual.wrap(text, 10.0, width)
            self.assertGreater(len(lines), 1)
            for segments in lines:
                x, font, data = segments[-1]
                self.assertLessEqual(x + manual.text_width(data, font, 10.0), width + 1e-6)
            words = b" ".join(data for segments in lines for _, _, data in segments).split()
            self.assertEqual(b"".join(words), b"".join(data for _, data in text).replace(b" ", b""))

    def test_every_scanline_filter_and_both_colour_types_are_read(self):
        width, height = 9, 20
        # Few distinct values, so that the Paeth predictor meets its ties.
        seed = [12345]

        def value():
            seed[0] = (seed[0] * 1103515245 + 12345) & 0x7FFFFFFF
            return (0, 50, 100, 150, 200)[(seed[0] >> 16) % 5]

        for channels in (3, 4):
            pixels = [bytes(value() for _ in range(width * channels)) for _ in range(height)]
            path = self.write("p%d.png" % channels, filtered_png(width, height, channels, pixels, [0, 1, 2, 3, 4, 4, 4]))
            picture = manual.Picture(path)
            self.assertEqual((picture.width, picture.height), (width, height))
            rgb = b"".join(bytes(row[i] for i in range(len(row)) if i % channels < 3) for row in pixels)
            self.assertEqual(picture.rgb, rgb)
            if channels == 4:
                self.assertEqual(picture.alpha, b"".join(row[3::4] for row in pixels))
            else:
                self.assertIsNone(picture.alpha)
        # An opaque RGBA picture needs no soft mask.
        opaque = [bytes((x, y, 9, 255)[c] for x in range(4) for c in range(4)) for y in range(3)]
        self.assertIsNone(manual.Picture(self.write("o.png", filtered_png(4, 3, 4, opaque, [4]))).alpha)

    def test_damaged_pictures_are_refused(self):
        good = filtered_png(4, 4, 3, [bytes(12)] * 4, [0])
        cases = {
            "not a PNG": b"GIF89a" + good[6:],
            "wrong checksum": good[:30] + bytes([good[30] ^ 1]) + good[31:],
            "cut short": good[:40],
        }
        # A scanline with filter 7.
        raw = zlib.compress(b"\x07" + bytes(12) + (b"\x00" + bytes(12)) * 3)
        idat = struct.pack(">I", len(raw)) + b"IDAT" + raw + struct.pack(">I", zlib.crc32(b"IDAT" + raw) & 0xFFFFFFFF)
        start = good.find(b"IDAT") - 4
        end = good.find(b"IEND") - 4
        cases["unknown filter"] = good[:start] + idat + good[end:]
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(manual.ManualError):
                    manual.Picture(self.write("bad.png", data))

    def test_output_is_sound_paged_and_the_same_every_time(self):
        pixels = [bytes((x * 20, y * 20, 128, 255 if x else 0)[c] for x in range(8) for c in range(4)) for y in range(5)]
        self.write("pic.png", filtered_png(8, 5, 4, pixels, [1, 4]))
        text = ["# A Title", "", "![A picture](pic.png)", ""]
        for n in range(60):
            text += ["## Section %d" % n, "", "Some **bold** words and `code` in a paragraph. " * 5, "",
                     "- an item", "- another item", "", "| a | b |", "|---|---|", "| 1 | two words |", ""]
        markdown = "\n".join(text)
        first = manual.make_pdf(markdown, "test.md", self.folder.name)
        self.assertEqual(first, manual.make_pdf(markdown, "test.md", self.folder.name))
        self.assertEqual(checker.check(first), [])
        pages = first.count(b"/Type /Page ")
        self.assertGreater(pages, 5)
        for n in range(1, pages + 1):
            self.assertIn(b"(Page %d of %d) Tj" % (n, pages), first)
        # The picture with its soft mask, on the first page only.
        self.assertEqual(first.count(b"/Subtype /Image"), 2)
        self.assertEqual(first.count(b"/XObject << /Im1"), 1)
        self.assertNotIn(b"CreationDate", first)

    def test_check_compares_the_committed_file(self):
        source = self.write("in.md", b"# T\n\nText.\n")
        output = os.path.join(self.folder.name, "out.pdf")
        script = os.path.join(ROOT, "scripts", "make-manual")
        run = lambda *args: os.spawnv(os.P_WAIT, sys.executable, [sys.executable, script, "--input", source,
                                                                  "--output", output] + list(args))
        self.assertEqual(run("--check"), 1)  # no file yet
        self.assertEqual(run(), 0)
        self.assertEqual(run("--check"), 0)
        with open(output, "r+b") as f:
            f.seek(20)
            f.write(b"X")
        self.assertEqual(run("--check"), 1)


if __name__ == "__main__":
    unittest.main()
