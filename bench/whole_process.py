#!/usr/bin/env python3
"""Whole-process benchmark: hoopjoin against the I/O floor.

    bench/whole_process.py [path/to/hoopjoin] [--runs N] [--sets a,b,...]

For each input set it writes the designs to a temporary directory, then runs
hoopjoin and the floor alternately (one warm-up each, then N runs each) and
prints one table. The floor is what any program must do for the same bytes:
`cat` reading every input twice to /dev/null, then writing all inputs once to
an output file. Peak resident memory is the tool's, from /usr/bin/time.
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
    between them. Colours alternate, so every change reaches the output."""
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


def records_in(path):
    # Every record after the 70-byte header of a 16-entry design.
    return (os.path.getsize(path) - 70) // 9


def make_set(name, directory, scale=1):
    paths = []
    if name == "typical":
        for i in range(12):
            p = os.path.join(directory, f"typical{i:02}.pcs")
            write_design(p, 5000, change_every=200)
            paths.append(p)
    elif name.startswith("colour-heavy"):
        for i in range(5):
            p = os.path.join(directory, f"heavy{i}.pcs")
            # The colour changes grow; the stitches stay, so that every design
            # still fits the stitch limit and the sets differ only in size.
            write_design(p, 10000, changes=2_000_000 * scale)
            paths.append(p)
    elif name == "many":
        for i in range(3000):
            p = os.path.join(directory, f"m{i:04}.pcs")
            write_design(p, 20, change_every=10)
            paths.append(p)
    return paths


def timed(command, stdout=subprocess.DEVNULL):
    start = time.perf_counter()
    subprocess.run(command, stdout=stdout, check=True)
    return time.perf_counter() - start


def run_tool(tool, paths, out):
    return timed([tool, "-o", out] + paths)


def run_floor(paths, out):
    start = time.perf_counter()
    subprocess.run(["cat"] + paths, stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cat"] + paths, stdout=subprocess.DEVNULL, check=True)
    with open(out, "wb") as f:
        subprocess.run(["cat"] + paths, stdout=f, check=True)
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
    parser.add_argument("--sets", default="typical,colour-heavy,many,colour-heavy 2x,colour-heavy 4x")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    rows = []
    results = {}
    with tempfile.TemporaryDirectory(prefix="hoopjoin-bench-") as tmp:
        for name in args.sets.split(","):
            scale = int(name.split()[-1][:-1]) if name.endswith("x") else 1
            directory = os.path.join(tmp, name.replace(" ", "_"))
            os.makedirs(directory)
            paths = make_set(name, directory, scale)
            out_tool = os.path.join(directory, "merged.pcs")
            out_floor = os.path.join(directory, "floor.out")
            run_tool(tool, paths, out_tool)      # warm-up
            run_floor(paths, out_floor)
            tool_times, floor_times = [], []
            for _ in range(args.runs):
                tool_times.append(run_tool(tool, paths, out_tool))
                floor_times.append(run_floor(paths, out_floor))
            t = statistics.median(tool_times)
            f = statistics.median(floor_times)
            in_bytes = sum(os.path.getsize(p) for p in paths)
            records = sum(records_in(p) for p in paths)
            rss = peak_rss_kib(tool, paths, out_tool)
            # Bytes moved: every input read twice, the output written once.
            moved = 2 * in_bytes + os.path.getsize(out_tool)
            results[name] = (t, f, rss)
            rows.append((name, len(paths), in_bytes / 1e6, t * 1000, f * 1000, t / f,
                         moved / 1e6 / t, records / t / 1e6, rss))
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
    print("all targets met" if status == 0 else "some targets missed")
    return status


if __name__ == "__main__":
    sys.exit(main())
