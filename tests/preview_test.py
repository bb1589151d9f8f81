#!/usr/bin/env python3
"""Renders the tool's SVG preview with a real SVG renderer (rsvg-convert) and
checks pixels at known places, and that the XML parses with a file name full
of markup characters.

    preview_test.py path/to/hoopjoin
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

TOOL = None
MM = 1536
RED = (255, 0, 0)
BLUE = (0, 0, 255)
WHITE = (255, 255, 255)
SVG = "{http://www.w3.org/2000/svg}"


def design(records, palette):
    body = b"".join(struct.pack("<iiB", x, y, c) for x, y, c in records)
    counted = sum(1 for _, _, c in records if c != 3)
    pal = b"".join(bytes(p) + b"\0" for p in palette) + bytes(4 * (16 - len(palette)))
    return b"2\x03" + struct.pack("<h", 16) + pal + struct.pack("<H", counted) + body


def read_png(path):
    """Decodes an 8-bit RGB or RGBA, non-interlaced PNG (what rsvg-convert
    writes); returns the width, height and rows of RGB pixels."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG format"
            bpp = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        prev = line
    return width, height, rows


def run(directory, args):
    return subprocess.run([TOOL] + args, cwd=directory, stdout=subprocess.PIPE, check=False)


class PreviewPixels(unittest.TestCase):
    def test_stitches_colours_jumps_and_background(self):
        with tempfile.TemporaryDirectory() as tmp:
            # A red line along the top, then blue: down the right side, a jump
            # back left (no line), and a short blue stroke.
            records = [(0, 0, 3), (0, 0, 0), (20 * MM, 0, 0), (1, 0, 3), (20 * MM, 10 * MM, 0),
                       (5 * MM, 5 * MM, 4), (5 * MM, 8 * MM, 0)]
            with open(os.path.join(tmp, "d.pcs"), "wb") as f:
                f.write(design(records, [RED, BLUE]))
            result = run(tmp, ["d.pcs", "--preview=p.svg"])
            self.assertEqual(result.returncode, 0)
            svg = os.path.join(tmp, "p.svg")
            root = ET.parse(svg).getroot()
            x0, y0, w, h = (int(v) for v in root.get("viewBox").split())
            self.assertTrue(root.get("width").endswith("mm"))
            self.assertAlmostEqual(float(root.get("width")[:-2]), w / MM, places=2)
            png = os.path.join(tmp, "p.png")
            # 254 dpi is 10 pixels to the millimetre.
            subprocess.run(["rsvg-convert", "--dpi-x", "254", "--dpi-y", "254", "-o", png, svg],
                           check=True)
            width, height, rows = read_png(png)
            self.assertAlmostEqual(width, w / MM * 10, delta=1)

            def pixel(x_mm, y_mm):
                px = round((x_mm * MM - x0) / MM * 10)
                py = round((y_mm * MM - y0) / MM * 10)
                return rows[py][px]

            self.assertEqual(pixel(10, 0), RED, "a red stitch line")
            self.assertEqual(pixel(20, 5), BLUE, "a blue stitch line after the colour change")
            self.assertEqual(pixel(5, 6.5), BLUE, "a stitch after the jump")
            self.assertEqual(pixel(12.5, 7.5), WHITE, "the jump draws no line")
            self.assertEqual(pixel(10, 3), WHITE, "an empty place is background")

            legend = [t.text for t in root.iter(SVG + "text") if t.text and ": #" in t.text]
            self.assertEqual(legend, ["0: #ff0000", "1: #0000ff"])


class PreviewXml(unittest.TestCase):
    def test_file_names_with_markup_characters_parse(self):
        name = "a<b&c\"d'e>\u00fc.pcs"
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(design([(0, 0, 0), (MM, MM, 0)], [RED]))
            result = run(tmp, [name, "--preview=p.svg"])
            self.assertEqual(result.returncode, 0)
            root = ET.parse(os.path.join(tmp, "p.svg")).getroot()
            labels = [t.text for t in root.iter(SVG + "text")]
            self.assertIn(name, labels)


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
