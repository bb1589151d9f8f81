#!/usr/bin/env python3
"""Renders the tool's SVG preview with a real SVG renderer (rsvg-convert) and
checks pixels at known places, and that the XML parses with a file name full
of markup characters.

    preview_test.py path/to/hoopjoin path/to/examples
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
EXAMPLES = None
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


def render(svg, png):
    # 254 dpi is 10 pixels to the millimetre.
    subprocess.run(["rsvg-convert", "--dpi-x", "254", "--dpi-y", "254", "-o", png, svg],
                   check=True)
    return read_png(png)


def view_box(root):
    return [int(v) for v in root.get("viewBox").split()]


def merge_and_draw(tmp, designs, args=()):
    """Writes the designs, merges them with a preview and returns the parsed
    picture's root."""
    for name, data in designs.items():
        with open(os.path.join(tmp, name), "wb") as f:
            f.write(data)
    result = run(tmp, list(args) + list(designs) + ["--preview=p.svg"])
    assert result.returncode == 0, result.stdout
    return ET.parse(os.path.join(tmp, "p.svg")).getroot()


def heading(root):
    """The heading as one line, however many lines the sheet gives it."""
    return " \u00b7 ".join(t.text for t in root.iter(SVG + "text") if t.get("class") == "summary")


def spools(root):
    """The spool list: each thread's text and the hoops it is sewn in."""
    return [tuple(shown(t.text or "") for t in g.iter(SVG + "text"))
            for g in root.iter(SVG + "g") if g.get("class") == "spool"]


def attr(element, name):
    return int(element.get(name))


def shown(text):
    """A name as the sheet writes it, without the isolate marks around it."""
    return text.replace("\u2068", "").replace("\u2069", "")


class PreviewPixels(unittest.TestCase):
    def test_stitches_colours_jumps_and_background(self):
        with tempfile.TemporaryDirectory() as tmp:
            # A red line along the top (y = 10 mm), then blue: down the right
            # side, a jump back left (no line), and a short blue stroke.
            records = [(0, 0, 3), (0, 10 * MM, 0), (20 * MM, 10 * MM, 0), (1, 0, 3),
                       (20 * MM, 0, 0), (5 * MM, 5 * MM, 4), (5 * MM, 2 * MM, 0)]
            root = merge_and_draw(tmp, {"d.pcs": design(records, [RED, BLUE])})
            x0, y0, w, h = view_box(root)
            self.assertTrue(root.get("width").endswith("mm"))
            self.assertAlmostEqual(float(root.get("width")[:-2]), w / MM, places=2)
            width, height, rows = render(os.path.join(tmp, "p.svg"), os.path.join(tmp, "p.png"))
            self.assertAlmostEqual(width, w / MM * 10, delta=1)

            def pixel(x_mm, y_mm):
                # The picture's y grows downward: a design's larger y is higher.
                px = round((x_mm * MM - x0) / MM * 10)
                py = round((-y_mm * MM - y0) / MM * 10)
                return rows[py][px]

            self.assertEqual(pixel(10, 10), RED, "a red stitch line")
            self.assertEqual(pixel(20, 5), BLUE, "a blue stitch line after the colour change")
            self.assertEqual(pixel(5, 4.5), BLUE, "a stitch after the jump")
            self.assertEqual(pixel(12.5, 2.5), WHITE, "the jump draws no line")
            self.assertEqual(pixel(10, 6), WHITE, "an empty place is background")

            # One hooping: no hoops to name beside each spool.
            self.assertEqual(spools(root), [("#ff0000, no thread named",),
                                            ("#0000ff, no thread named",)])
            start = next(e for e in root.iter(SVG + "circle") if e.get("class") == "start")
            self.assertEqual((attr(start, "cx"), attr(start, "cy")), (0, -10 * MM))
            end = next(e for e in root.iter(SVG + "rect") if e.get("class") == "end")
            self.assertEqual(attr(end, "x") + attr(end, "width") // 2, 5 * MM)
            self.assertEqual(attr(end, "y") + attr(end, "height") // 2, -2 * MM)

    def test_larger_y_is_drawn_higher_and_text_is_not_mirrored(self):
        with tempfile.TemporaryDirectory() as tmp:
            # Red at y = 20 mm, then a jump and blue at y = 0.
            records = [(0, 0, 3), (0, 20 * MM, 0), (20 * MM, 20 * MM, 0), (1, 0, 3), (0, 0, 4),
                       (20 * MM, 0, 0)]
            root = merge_and_draw(tmp, {"up.pcs": design(records, [RED, BLUE])})
            _, y0, _, _ = view_box(root)
            _, _, rows = render(os.path.join(tmp, "p.svg"), os.path.join(tmp, "p.png"))
            layout_rows = rows[:round((0 - y0) / MM * 10) + 5]  # above the legend
            red = [y for y, row in enumerate(layout_rows) if RED in row]
            blue = [y for y, row in enumerate(layout_rows) if BLUE in row]
            self.assertTrue(red and blue)
            self.assertLess(max(red), min(blue), "the larger y must be drawn above")
            for element in root.iter():
                transform = element.get("transform") or ""
                self.assertNotIn("scale", transform)
                self.assertNotIn("matrix", transform)

    def test_pale_thread_shows_on_the_background(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = merge_and_draw(tmp, {"white.pcs": design([(0, 0, 0), (30 * MM, 0, 0)],
                                                            [WHITE])})
            x0, y0, _, _ = view_box(root)
            _, _, rows = render(os.path.join(tmp, "p.svg"), os.path.join(tmp, "p.png"))
            px, py = round((15 * MM - x0) / MM * 10), round((0 - y0) / MM * 10)
            column = [rows[y][px] for y in range(py - 4, py + 5)]
            self.assertIn(WHITE, column, "the thread itself")
            self.assertTrue(any(max(c) < 128 for c in column), "a dark edge along it")


def design_of_size(w_mm, h_mm, colour):
    return design([(0, 0, 0), (w_mm * MM, h_mm * MM, 0)], [colour])


class PreviewPlan(unittest.TestCase):
    """The picture as a plan to stitch from: thread order, sizes, labels."""

    def demo(self, tmp, space):
        names = ["star", "heart", "frame", "flower", "moon"]
        args = ["-s", space] + [os.path.join(EXAMPLES, n + ".pcs") for n in names]
        result = run(tmp, args + ["--preview=p.svg"])
        self.assertEqual(result.returncode, 0)
        return ET.parse(os.path.join(tmp, "p.svg")).getroot()

    def test_demo_thread_order_lists_every_stop_and_none_empty(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = self.demo(tmp, "5")
            stops = []
            for g in root.iter(SVG + "g"):
                if "stop" not in (g.get("class") or "").split():
                    continue
                texts = [t.text or "" for t in g.iter(SVG + "text")]
                stitches = 0 if texts[3] == "stop, no stitches" else int(texts[3].split()[0])
                self.assertEqual("empty" in g.get("class"), stitches == 0)
                stops.append((texts[0], int(texts[1].split()[0]), shown(texts[2]), stitches))
            # The heart starts with its red, already in the palette: no pink
            # is threaded for nothing.
            self.assertEqual(stops, [
                ("1.", 0, "star.pcs", 61), ("2.", 1, "star.pcs", 15),
                ("3.", 0, "heart.pcs", 81), ("4.", 2, "heart.pcs", 51),
                ("5.", 3, "frame.pcs", 81), ("6.", 4, "frame.pcs", 42),
                ("7.", 5, "flower.pcs", 222), ("8.", 4, "flower.pcs", 29),
                ("9.", 6, "moon.pcs", 62)])
            summary = heading(root)
            self.assertEqual(summary, "Layout 157.1 \u00d7 123.1 mm \u00b7 5 designs \u00b7 "
                                      "644 stitches \u00b7 8 thread changes")
            self.assertLessEqual(float(root.get("width")[:-2]), 190)

    def test_a_long_thread_order_is_cut_and_says_how_much_is_left(self):
        with tempfile.TemporaryDirectory() as tmp:
            records = []
            for k in range(150):
                records += [(k % 2, 0, 3), (k * MM // 10, 0, 0)]
            root = merge_and_draw(tmp, {"many.pcs": design(records, [RED, BLUE])})
            stops = [g for g in root.iter(SVG + "g") if "stop" in (g.get("class") or "").split()]
            self.assertEqual(len(stops), 100)
            texts = [t.text for t in root.iter(SVG + "text")]
            self.assertIn("\u2026 and 50 more threads in this order", texts)
            summary = heading(root)
            # The first thread is chosen, not changed to.
            self.assertTrue(summary.endswith("149 thread changes"), summary)

    def thread_order(self, root):
        """Each listed stop as (number, palette entry, design, stitches, wanted line)."""
        stops = []
        for g in root.iter(SVG + "g"):
            if "stop" not in (g.get("class") or "").split():
                continue
            texts = [t for t in g.iter(SVG + "text")]
            wanted = [t.text for t in texts if t.get("class") == "wanted"]
            plain = [shown(t.text or "") for t in texts if t.get("class") != "wanted"]
            stops.append((plain[0], int(plain[1].split()[0]), plain[2], plain[3],
                          wanted[0] if wanted else None))
        return stops

    def test_same_colour_stops_stay_in_the_thread_order(self):
        with tempfile.TemporaryDirectory() as tmp:
            # Placement line, stop, tack-down line, stop, satin: one thread,
            # three stops. The second design starts by selecting its entry 8,
            # which must take no palette entry and list no empty stop.
            line = [(0, 0, 0), (10 * MM, 0, 0)]
            applique = design([(0, 0, 3)] + line + [(0, 0, 3)] + line + [(0, 0, 3)] + line, [RED])
            later = design([(8, 0, 3), (0, 0, 0), (5 * MM, 0, 0)],
                           [(0, 0, 0)] * 8 + [BLUE])
            root = merge_and_draw(tmp, {"app.pcs": applique, "later.pcs": later})
            self.assertEqual(self.thread_order(root), [
                ("1.", 0, "app.pcs", "2 stitches", None),
                ("2.", 0, "app.pcs", "2 stitches", None),
                ("3.", 0, "app.pcs", "2 stitches", None),
                ("4.", 1, "later.pcs", "2 stitches", None)])
            # One spool for the three stops of the red.
            self.assertEqual([s[0] for s in spools(root)],
                             ["#ff0000, no thread named", "#0000ff, no thread named"])

    def test_a_stop_in_a_full_palette_names_the_thread_it_wants(self):
        with tempfile.TemporaryDirectory() as tmp:
            colours = [(k * 15, 100, 50) for k in range(16)]
            records = []
            for k in range(16):
                records += [(k, 0, 3), (k * MM, 0, 0)]
            full = design(records, colours)
            pink = design([(0, 0, 0), (MM, 0, 0)], [(0xF9, 0x93, 0xBC)])
            root = merge_and_draw(tmp, {"full.pcs": full, "pink.pcs": pink})
            last = self.thread_order(root)[-1]
            # The entry that looks nearest, 15, though it is in force: the
            # thread is another, so the machine stops for it.
            self.assertEqual(last[:3], ("17.", 15, "pink.pcs"))
            self.assertEqual(last[4], "put on #f993bc: the machine, full at 16 colors, shows 15 #e16432")

    def test_hoop_guide_is_two_lines_over_the_layout(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = merge_and_draw(tmp, {"a.pcs": design_of_size(20, 10, RED)}, ["-w", "100"])
            hoop = next(g for g in root.iter(SVG + "g") if g.get("class") == "hoop")
            lines = list(hoop)
            self.assertEqual([(attr(l, "x1"), attr(l, "x2")) for l in lines],
                             [(0, 0), (100 * MM, 100 * MM)])
            for l in lines:
                self.assertEqual(sorted((attr(l, "y1"), attr(l, "y2"))), [-10 * MM, 0])

    def test_sewing_time_and_a_sorted_thread_order(self):
        with tempfile.TemporaryDirectory() as tmp:
            # Twelve two-colour patches, 1,200 stitches in all.
            patch = []
            for colour in (0, 1):
                patch.append((colour, 0, 3))
                patch += [((k % 10) * MM // 10, colour * MM, 0) for k in range(50)]
            designs = {f"p{k:02}.pcs": design(patch, [RED, BLUE]) for k in range(12)}
            for sort, changes in ((False, 23), (True, 1)):
                args = ["-s", "1"] + (["--color-sort"] if sort else [])
                root = merge_and_draw(tmp, designs, args)
                stops = self.thread_order(root)
                self.assertEqual(len(stops), changes + 1)
                stitches = sum(int(s[3].split()[0]) for s in stops)
                time = next(t.text for t in root.iter(SVG + "text") if t.get("class") == "time")
                minutes = round(stitches / 600 + changes)
                self.assertEqual(time, f"Sewing time: about {minutes} minutes: "
                                       f"{stitches:,} stitches at 600 a minute and {changes} "
                                       f"thread change{'s' if changes != 1 else ''} at a minute each")
            # Sorted, each stop sews in all twelve patches; the second colour
            # goes back from where the first ended, the last patch.
            self.assertEqual([s[2] for s in stops], ["p00.pcs +11", "p11.pcs +11"])
            # Every jump to cut is drawn, and counted on the sheet.
            said = next(t.text for t in root.iter(SVG + "text") if t.get("class") == "jumps")
            drawn = [l for g in root.iter(SVG + "g") if g.get("class") == "jumps" for l in g]
            self.assertTrue(said.startswith(f"Jumps to cut: {len(drawn)}, "), said)

    def test_hoop_field_is_a_rectangle_centred_on_the_layout(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = merge_and_draw(tmp, {"a.pcs": design_of_size(20, 10, RED)}, ["--hoop=100x80"])
            field = next(e for e in root.iter(SVG + "rect") if e.get("class") == "field")
            self.assertEqual([attr(field, k) for k in ("x", "y", "width", "height")],
                             [-40 * MM, -45 * MM, 100 * MM, 80 * MM])
            centre = next(g for g in root.iter(SVG + "g") if g.get("class") == "centre")
            crossing = {(attr(l, "x1") + attr(l, "x2")) // 2 for l in centre} | \
                       {(attr(l, "y1") + attr(l, "y2")) // 2 for l in centre}
            self.assertEqual(crossing, {10 * MM, -5 * MM})
            # Drawn after the stitches, so that it shows on top of them.
            order = [g.get("class") for g in root.iter(SVG + "g")]
            self.assertGreater(order.index("centre"), order.index("stitches"))
            fit = next(t.text for t in root.iter(SVG + "text") if t.get("class") == "fit")
            self.assertTrue(fit.startswith("fits the 100 \u00d7 80 mm hoop"), fit)
            # The whole field is on the sheet.
            x0, y0, w, h = view_box(root)
            self.assertLessEqual(x0, -40 * MM)
            self.assertLessEqual(y0, -45 * MM)
            self.assertGreaterEqual(x0 + w, 60 * MM)

    def test_one_picture_per_hoop(self):
        with tempfile.TemporaryDirectory() as tmp:
            tall = design_of_size(60, 90, RED)
            other = design_of_size(60, 90, BLUE)
            merge_and_draw(tmp, {"a.pcs": tall, "b.pcs": other}, ["--hoop=100x100"])
            summaries = []
            for name, own in (("p.svg", "#ff0000"), ("p-2.svg", "#0000ff")):
                root = ET.parse(os.path.join(tmp, name)).getroot()
                summaries.append(heading(root))
                boxes = [e for e in root.iter(SVG + "rect") if e.get("class") == "box"]
                self.assertEqual(len(boxes), 1, name)
                # Each sheet lists its own hooping's threads only.
                spools = [g for g in root.iter(SVG + "g") if g.get("class") == "spool"]
                self.assertEqual([r.get("fill") for g in spools for r in g.iter(SVG + "rect")],
                                 [own], name)
            self.assertTrue(summaries[0].endswith("hoop file 1 of 2"), summaries[0])
            self.assertTrue(summaries[1].endswith("hoop file 2 of 2"), summaries[1])
            self.assertFalse(os.path.exists(os.path.join(tmp, "p-3.svg")))

    def test_the_heading_stays_whole_on_the_sheet_at_any_hoop(self):
        # A character of the sheet's text is at most 0.61 of its font wide,
        # as the tool measures it; the panel stands 5 mm inside the sheet.
        names = ["flower", "frame", "heart", "star", "moon"]
        for hoop in ("80x80", "120x115"):
            with tempfile.TemporaryDirectory() as tmp:
                args = ["--hoop=" + hoop, "--arrange", "--copies=2", "--preview=p.svg"]
                result = run(tmp, args + [os.path.join(EXAMPLES, n + ".pcs") for n in names])
                self.assertEqual(result.returncode, 0, result.stdout)
                pictures = sorted(f for f in os.listdir(tmp) if f.endswith(".svg"))
                self.assertGreater(len(pictures), 1, hoop)
                for number, name in enumerate(["p.svg"] + ["p-%d.svg" % k
                                               for k in range(2, len(pictures) + 1)], 1):
                    root = ET.parse(os.path.join(tmp, name)).getroot()
                    x0, y0, w, h = view_box(root)
                    lines = [t for t in root.iter(SVG + "text") if t.get("class") == "summary"]
                    for t in lines:
                        end = attr(t, "x") + len(t.text) * 0.61 * attr(t, "font-size")
                        self.assertLessEqual(end, x0 + w - 5 * MM, (hoop, name, t.text))
                    self.assertTrue(heading(root).startswith("Layout "), (hoop, name))
                    self.assertTrue(heading(root).endswith(
                        "hoop file %d of %d" % (number, len(pictures))), (hoop, name, heading(root)))
                    # The panel grows by the lines the heading takes.
                    lowest = max(attr(t, "y") for t in root.iter(SVG + "text"))
                    self.assertLessEqual(lowest, y0 + h, (hoop, name))

    def check_labels(self, root):
        boxes = [e for e in root.iter(SVG + "rect") if e.get("class") == "box"]
        labels = [e for e in root.iter(SVG + "text") if e.get("class") == "label"]
        self.assertEqual(len(boxes), len(labels))

        def box_of(r):
            x, y = attr(r, "x"), attr(r, "y")
            return (x, y, x + attr(r, "width"), y + attr(r, "height"))

        def label_of(t):
            size = float(t.get("font-size"))
            x, y = float(t.get("x")), float(t.get("y"))
            # DejaVu Sans Mono: 0.602 em wide; ascent and descent of the line.
            return (x, y - 0.8 * size, x + len(shown(t.text)) * 0.602 * size, y + 0.2 * size)

        def overlap(a, b):
            return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]

        rects = [box_of(b) for b in boxes]
        texts = [label_of(t) for t in labels]
        for i, t in enumerate(texts):
            self.assertLessEqual(t[2], rects[i][2] + 1, "label wider than its box")
            for j, r in enumerate(rects):
                if j != i:
                    self.assertFalse(overlap(t, r), f"{labels[i].text} over box {j}")
            for j, u in enumerate(texts[:i]):
                self.assertFalse(overlap(t, u), f"{labels[i].text} over {labels[j].text}")
        return labels

    def test_labels_never_overlap_on_crowded_layouts(self):
        with tempfile.TemporaryDirectory() as tmp:
            sizes = [(30, 10), (30, 3), (25, 20), (30, 10), (20, 2), (30, 8)] * 2
            designs = {f"folder-{i}/a-rather-long-design-name-{i:02}.pcs": design_of_size(w, h, RED)
                       for i, (w, h) in enumerate(sizes)}
            for name in designs:
                os.makedirs(os.path.join(tmp, os.path.dirname(name)), exist_ok=True)
            labels = self.check_labels(merge_and_draw(tmp, designs, ["-s", "1"]))
            for t in labels:
                self.assertNotIn("folder", t.text, "labels show the name without its folders")
                self.assertTrue(shown(t.text).endswith("\u2026"), t.text)
        with tempfile.TemporaryDirectory() as tmp:
            labels = self.check_labels(self.demo(tmp, "2"))
            self.assertEqual(labels[0].text, "\u2068star.pcs\u2069, 57.1 \u00d7 54.3 mm")


class PreviewXml(unittest.TestCase):
    def test_file_names_with_markup_characters_parse(self):
        name = "a<b&c\"d'e>\u00fc.pcs"
        with tempfile.TemporaryDirectory() as tmp:
            root = merge_and_draw(tmp, {name: design([(0, 0, 0), (80 * MM, 10 * MM, 0)], [RED])})
            labels = [t.text for t in root.iter(SVG + "text") if t.get("class") == "label"]
            self.assertEqual(labels, ["\u2068" + name + "\u2069, 80.0 \u00d7 10.0 mm"])

    def test_a_jump_to_cut_is_drawn_dashed_and_counted(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = merge_and_draw(tmp, {"a.pcs": design_of_size(20, 10, RED),
                                        "b.pcs": design_of_size(20, 10, BLUE)}, ["-s", "10"])
            said = next(t.text for t in root.iter(SVG + "text") if t.get("class") == "jumps")
            # From a's last stitch (20, 10) to b's first (30, 0): 14 mm.
            self.assertTrue(said.startswith("Jumps to cut: 1, 14 mm in all"), said)
            drawn = [l for g in root.iter(SVG + "g") if g.get("class") == "jumps" for l in g]
            self.assertEqual([(attr(l, "x1"), attr(l, "y1"), attr(l, "x2"), attr(l, "y2"))
                              for l in drawn], [(20 * MM, -10 * MM, 30 * MM, 0)])

    def test_each_sheet_lists_its_own_spools_and_where_each_is_sewn(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, colour in (("a.pcs", RED), ("b.pcs", BLUE)):
                with open(os.path.join(tmp, name), "wb") as f:
                    f.write(design_of_size(60, 60, colour))
            result = run(tmp, ["--hoop=80x80", "a.pcs", "b.pcs", "a.pcs", "--preview=p.svg"])
            self.assertEqual(result.returncode, 0, result.stdout)
            red = ("#ff0000, no thread named", "hoop files 1, 3")
            blue = ("#0000ff, no thread named", "hoop file 2")
            for picture, own in (("p.svg", [red]), ("p-2.svg", [blue]), ("p-3.svg", [red])):
                root = ET.parse(os.path.join(tmp, picture)).getroot()
                # Each sheet's own spools, with the hoopings each is sewn in.
                self.assertEqual(spools(root), own, picture)

    def test_a_design_given_twice_is_told_apart_by_its_place(self):
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "star.pcs"), "wb") as f:
                f.write(design([(0, 0, 0), (40 * MM, 10 * MM, 0)], [RED]))
            with open(os.path.join(tmp, "moon.pcs"), "wb") as f:
                f.write(design([(0, 0, 0), (40 * MM, 10 * MM, 0)], [BLUE]))
            result = run(tmp, ["star.pcs", "moon.pcs", "star.pcs", "--preview=p.svg"])
            self.assertEqual(result.returncode, 0, result.stdout)
            root = ET.parse(os.path.join(tmp, "p.svg")).getroot()
            labels = [shown(t.text).split(",")[0] for t in root.iter(SVG + "text")
                      if t.get("class") == "label"]
            self.assertEqual(labels, ["star.pcs (1)", "moon.pcs", "star.pcs (2)"])
            stops = [shown(t.text) for g in root.iter(SVG + "g")
                     if "stop" in (g.get("class") or "").split() for t in g.iter(SVG + "text")
                     if "pcs" in (t.text or "")]
            self.assertEqual(stops, ["star.pcs (1)", "moon.pcs", "star.pcs (2)"])

    def test_a_right_to_left_name_cannot_turn_round_what_stands_beside_it(self):
        name = "\u202eabc.pcs"
        with tempfile.TemporaryDirectory() as tmp:
            root = merge_and_draw(tmp, {name: design([(0, 0, 0), (80 * MM, 10 * MM, 0)], [RED])})
            for t in root.iter(SVG + "text"):
                if t.text and "abc" in t.text:
                    self.assertIn("\u2068\u202eabc.pcs\u2069", t.text)
            titles = [t.text for t in root.iter(SVG + "title") if t.text and "abc" in t.text]
            self.assertEqual(titles, ["\u2068\u202eabc.pcs\u2069, 80.0 \u00d7 10.0 mm"])


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    EXAMPLES = os.path.abspath(sys.argv.pop(1))
    unittest.main()
