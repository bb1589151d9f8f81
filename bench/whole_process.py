#!/usr/bin/env python3
"""Whole-process benchmark: hoopjoin against the I/O floor.

    bench/whole_process.py [path/to/hoopjoin] [--runs N] [--sets a,b,...]

For each input set it writes the designs to a temporary directory, then runs
hoopjoin and the floor alternately (one warm-up each, then N runs each) and
prints one table. The floor is what any program must do for the same bytes:
`cat` reading every input twice to /dev/null, then writing as many bytes as
the run writes to an output file. Peak resident memory is the tool's, from
/usr/bin/time.
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

RED = struct.pack("<4B", 200, 0, 0, 0)
BLUE = struct.pack("<4B", 0, 0, 200, 0)


def record(x, y, command):
    return struct.pack("<iiB", x, y, command)


def write_design(path, stitches, change_every=None, changes=0):
    """A design of `stitches` stitch records; either a colour change every
    `change_every` stitches, or `changes` colour-change records spread evenly
    between them. Colours alternate; of the changes between two stitches only
    the last reaches the output."""
    palette = RED + BLUE + bytes(56)
    counted = 0
    with open(path, "wb") as f:
        f.write(b"2\x03" + struct.pack("<h", 16) + palette + struct.pack("<H", stitches))
        f.write(record(1, 0, 3))
        colour = 0
        if changes:
            per_gap = changes // stitches
            pair = record(0, 0, 3) + record(1, 0, 3)
            gap = pair * (per_gap // 2)
            for i in range(stitches):
                f.write(record((i % 100) * 30, (i // 100) * 30, 0))
                f.write(gap)
            counted = stitches
        else:
            chunk = []
            for i in range(stitches):
                chunk.append(record((i % 70) * 40, (i // 70) * 40, 0))
                if change_every and i % change_every == change_every - 1:
                    colour ^= 1
                    chunk.append(record(colour, 0, 3))
            f.write(b"".join(chunk))
            counted = stitches
    return counted


def dst_move(dx, dy, flags=0):
    """One DST record: balanced ternary, as the format's fact sheet lays it out."""
    b = [0, 0, 0x03 | flags]
    for value, bits in ((dx, ((0, 0, 1), (1, 0, 1), (0, 2, 3), (1, 2, 3), (2, 2, 3))),
                        (dy, ((0, 7, 6), (1, 7, 6), (0, 5, 4), (1, 5, 4), (2, 5, 4)))):
        for byte, plus, minus in bits:
            digit = value % 3
            if digit == 2:
                digit = -1
            value = (value - digit) // 3
            if digit:
                b[byte] |= 1 << (plus if digit > 0 else minus)
    return bytes(b)


def moves(stitches, change_every):
    """The typical designs' stitches as moves in 0.1 mm: rows of 70 stitches
    2.6 mm apart, back and forth, and a colour change every `change_every`
    stitches."""
    x = y = 0
    for i in range(stitches):
        column, row = i % 70, i // 70
        nx, ny = (column if row % 2 == 0 else 69 - column) * 26, row * 26
        yield nx - x, ny - y, False
        x, y = nx, ny
        if i % change_every == change_every - 1:
            yield 0, 0, True


def write_dst(path, stitches, change_every):
    body = []
    for dx, dy, change in moves(stitches, change_every):
        if change:
            body.append(dst_move(0, 0, 0xC0))
            continue
        # A move longer than one record holds goes in jumps first.
        while abs(dx) > 121 or abs(dy) > 121:
            sx, sy = max(-121, min(121, dx)), max(-121, min(121, dy))
            body.append(dst_move(sx, sy, 0x80))
            dx, dy = dx - sx, dy - sy
        body.append(dst_move(dx, dy))
    header = b"LA:typical\r\x1a".ljust(512, b" ")
    with open(path, "wb") as f:
        f.write(header + b"".join(body) + b"\x00\x00\xf3")
    return len(body)


def pec_part(v, flags=0):
    if not flags and -64 <= v <= 63:
        return bytes([v & 0x7F])
    v &= 0xFFF
    return bytes([0x80 | flags | (v >> 8), v & 0xFF])


def write_pes(path, stitches, change_every):
    """A version-1 PES file: its PEC block with PEC threads 5 and 2 in turn."""
    body, blocks = [], 1
    for dx, dy, change in moves(stitches, change_every):
        if change:
            body.append(bytes([0xFE, 0xB0, 2 - blocks % 2]))
            blocks += 1
        else:
            body.append(pec_part(dx) + pec_part(-dy))
    stitch_list = b"".join(body) + b"\xff\x00"
    pec = bytearray(b" " * 0x200)
    pec[0:3] = b"LA:"
    pec[0x30] = blocks - 1
    for k in range(min(blocks, 0x200 - 0x31)):
        pec[0x31 + k] = 5 if k % 2 == 0 else 2
    size = 16 + len(stitch_list)
    section = bytes([0, 0, size & 0xFF, (size >> 8) & 0xFF, size >> 16, 0x31, 0xFF, 0xF0])
    section += struct.pack("<hhHH", 100, 100, 0x1E0, 0x1B0)
    with open(path, "wb") as f:
        f.write(b"#PES0001" + struct.pack("<I", 0x16) + bytes(10) + bytes(pec) + section +
                stitch_list + bytes(2 * 228))
    return len(body)


RECORDS = {}
STITCHES = {}  # the stitch records each design holds


def records_in(path):
    if path in RECORDS:
        return RECORDS[path]
    # Every record after the 70-byte header of a 16-entry design.
    return (os.path.getsize(path) - 70) // 9


def make_set(name, directory, scale=1):
    paths = []
    if name == "typical":
        for i in range(12):
            p = os.path.join(directory, f"typical{i:02}.pcs")
            STITCHES[p] = write_design(p, 5000, change_every=200)
            paths.append(p)
    elif name.startswith("colour-heavy") and not name.endswith("DST"):
        for i in range(5):
            p = os.path.join(directory, f"heavy{i}.pcs")
            # The colour changes grow; the stitches stay, so that every design
            # still fits the stitch limit and the sets differ only in size.
            STITCHES[p] = write_design(p, 10000, changes=2_000_000 * scale)
            paths.append(p)
    elif name in ("typical DST", "typical PES"):
        writer, extension = (write_dst, "dst") if name.endswith("DST") else (write_pes, "pes")
        for i in range(12):
            p = os.path.join(directory, f"typical{i:02}.{extension}")
            RECORDS[p] = writer(p, 5000, 200)
            STITCHES[p] = 5000
            paths.append(p)
    elif name == "colour-heavy DST":
        # 66 MB: 65,000 stitches, each after 338 colour changes in a row.
        p = os.path.join(directory, "heavy.dst")
        unit = dst_move(1, 0) + dst_move(0, 0, 0xC0) * 338
        with open(p, "wb") as f:
            f.write(b"LA:heavy\r\x1a".ljust(512, b" ") + unit * 65000 + b"\x00\x00\xf3")
        RECORDS[p] = 65000 * 339
        STITCHES[p] = 65000
        paths.append(p)
    elif name == "many":
        for i in range(3000):
            p = os.path.join(directory, f"m{i:04}.pcs")
            STITCHES[p] = write_design(p, 20, change_every=10)
            paths.append(p)
    return paths


def timed(command, stdout=subprocess.DEVNULL):
    start = time.perf_counter()
    subprocess.run(command, stdout=stdout, check=True)
    return time.perf_counter() - start


def run_tool(tool, paths, out, extra=()):
    return timed([tool, "-o", out] + list(extra) + paths)


def run_floor(paths, out, written):
    """Reads every input twice and writes `written` bytes, as the run does."""
    start = time.perf_counter()
    subprocess.run(["cat"] + paths, stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cat"] + paths, stdout=subprocess.DEVNULL, check=True)
    with open(out, "wb") as f:
        subprocess.run(["head", "-c", str(written), "/dev/zero"], stdout=f, check=True)
    return time.perf_counter() - start


def peak_rss_kib(tool, paths, out):
    with tempfile.NamedTemporaryFile(mode="r", suffix=".rss") as rss:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name, tool, "-o", out] + paths,
                       stdout=subprocess.DEVNULL, check=True)
        return int(rss.read().split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool", nargs="?", default="build/hoopjoin")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sets", default="typical,typical DST,typical PES,colour-heavy,"
                                          "colour-heavy DST,many,"
                                          "colour-heavy 2x,colour-heavy 4x")
    parser.add_argument("--sorted-sets", default="typical,colour-heavy",
                        help="sets also timed with --color-sort")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    rows = []
    results = {}
    sorted_results = {}
    with tempfile.TemporaryDirectory(prefix="hoopjoin-bench-") as tmp:
        for name in args.sets.split(","):
            scale = int(name.split()[-1][:-1]) if name.endswith("x") else 1
            directory = os.path.join(tmp, name.replace(" ", "_"))
            os.makedirs(directory)
            paths = make_set(name, directory, scale)
            out_tool = os.path.join(directory, "merged.pcs")
            out_floor = os.path.join(directory, "floor.out")
            run_tool(tool, paths, out_tool)      # warm-up, and what the run writes
            out_bytes = os.path.getsize(out_tool)
            run_floor(paths, out_floor, out_bytes)
            tool_times, floor_times = [], []
            for _ in range(args.runs):
                tool_times.append(run_tool(tool, paths, out_tool))
                floor_times.append(run_floor(paths, out_floor, out_bytes))
            t = statistics.median(tool_times)
            f = statistics.median(floor_times)
            in_bytes = sum(os.path.getsize(p) for p in paths)
            records = sum(records_in(p) for p in paths)
            rss = peak_rss_kib(tool, paths, out_tool)
            # Bytes moved: every input read twice, the output written once.
            moved = 2 * in_bytes + os.path.getsize(out_tool)
            with open(out_tool, "rb") as merged:
                merged.seek(68)
                written = struct.unpack("<H", merged.read(2))[0]
            if written < sum(STITCHES[p] for p in paths):
                sys.exit(f"{name}: the merge left stitches out")
            results[name] = (t, f, rss)
            rows.append((name, len(paths), in_bytes / 1e6, t * 1000, f * 1000, t / f,
                         moved / 1e6 / t, records / t / 1e6, rss))
            if name in args.sorted_sets.split(","):
                sort = ["--color-sort"]
                run_tool(tool, paths, out_tool, sort)
                sorted_times, floor_times = [], []
                for _ in range(args.runs):
                    sorted_times.append(run_tool(tool, paths, out_tool, sort))
                    floor_times.append(run_floor(paths, out_floor, out_bytes))
                ts, fs = statistics.median(sorted_times), statistics.median(floor_times)
                sorted_results[name] = (ts, fs)
                rows.append((name + ", --color-sort", len(paths), in_bytes / 1e6, ts * 1000,
                             fs * 1000, ts / fs, moved / 1e6 / ts, records / ts / 1e6,
                             peak_rss_kib(tool, paths + sort, out_tool)))
            for p in paths + [out_tool, out_floor]:
                os.remove(p)
    header = ("set", "files", "input MB", "hoopjoin ms", "floor ms", "ratio", "MB/s",
              "Mrec/s", "peak KiB")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for r in rows:
        print(f"| {r[0]} | {r[1]} | {r[2]:.1f} | {r[3]:.1f} | {r[4]:.1f} | {r[5]:.2f} | "
              f"{r[6]:.0f} | {r[7]:.1f} | {r[8]} |")
    print()
    status = 0
    for name, (t, f, rss) in results.items():
        if not name.endswith("x") and t / f > 1.5:
            print(f"target missed: {name} takes {t / f:.2f}x the floor (at most 1.5x)")
            status = 1
    if "colour-heavy" in results:
        rss = results["colour-heavy"][2]
        if rss >= 4096:
            print(f"target missed: colour-heavy peak {rss} KiB (under 4096)")
            status = 1
        if "colour-heavy 4x" in results:
            t1, t4 = results["colour-heavy"][0], results["colour-heavy 4x"][0]
            r4 = results["colour-heavy 4x"][2]
            print(f"scaling: 4x takes {t4 / t1:.2f}x the time of 1x (at most 4.4), "
                  f"peak {r4 - rss:+d} KiB (within 256)")
            if t4 / t1 > 4.4 or abs(r4 - rss) > 256:
                status = 1
    for name, (t, f) in sorted_results.items():
        print(f"--color-sort on {name}: {t / f:.2f}x the floor (at most 2x)")
        if t / f > 2.0:
            status = 1
    print("all targets met" if status == 0 else "some targets missed")
    return status


if __name__ == "__main__":
    sys.exit(main())
