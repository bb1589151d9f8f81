#!/usr/bin/env python3
"""How the cost per design grows: hoopjoin on 1,000, 10,000 and 100,000 small
designs, given in a file (@FILE), against the I/O floor.

    bench/scaling.py [path/to/hoopjoin] [--sizes 1000,10000,100000] [--runs N]

Each way of running is timed at each size: plain rows, a hoop (one design a
hoop), sorted, arranged, arranged with --copies=fill before every design (in
sizes that repeat, and in sizes all different, as a real collection's are),
and a hoop with pictures. The floor reads every input twice and writes what
the run wrote: as many files, each of as many bytes. A way whose time per design at the largest size is
far past the smallest's grows faster than the designs do; a run past the
time limit is stopped and said so, and the larger sizes of that way are not
run.
"""
import argparse
import os
import statistics
import struct
import subprocess
import tempfile
import time

MM = 1536
LIMIT_S = 120


def write_design(path, width, height, colour):
    """A design of `width` by `height` units: two threads, four stitches."""
    records = [(0, 0, 3), (0, 0, 0), (width, height, 0), (0, height, 0), (1, 0, 3), (width, 0, 0)]
    palette = bytes(colour) + b"\0" + bytes([0, 0, 200, 0]) + bytes(56)
    stitches = sum(1 for r in records if r[2] != 3)
    with open(path, "wb") as f:
        f.write(bytes([0x32, 3]) + struct.pack("<H", 16) + palette + struct.pack("<H", stitches))
        for x, y, c in records:
            f.write(struct.pack("<iiB", x, y, c))


# The designs share a few threads, as a collection's do.
THREADS = [(200, 0, 0), (0, 150, 0), (230, 200, 0), (120, 0, 160), (0, 0, 0), (255, 255, 255)]

# Each way: the options before the list, whether --copies=fill goes before
# every design, the designs' size in mm, and whether each design's size is
# its own (else seven widths and five heights repeat).
WAYS = [
    ("rows", [], False, (18, 13), False),
    ("a hoop a design", ["--hoop=100x100"], False, (60, 90), False),
    ("sorted", ["--hoop=100x100", "--color-sort"], False, (18, 13), False),
    ("arranged", ["--hoop=100x100", "--arrange"], False, (18, 13), False),
    ("fill", ["--hoop=100x100", "--arrange"], True, (18, 13), False),
    ("fill, every size its own", ["--hoop=100x100", "--arrange"], True, (18, 13), True),
    ("pictures", ["--hoop=100x100", "--preview=p.svg"], False, (60, 90), False),
]


def design_size(i, w, h, own):
    if own:
        # Sizes a collection has: each its own, to the unit, over 12 by 9 mm.
        return w * MM + (i * 37) % (12 * MM), h * MM + (i * 53) % (9 * MM)
    return (w + i % 7) * MM, (h + i % 5) * MM


def written_files(directory, before):
    return [os.path.getsize(os.path.join(directory, n)) for n in os.listdir(directory)
            if n not in before and not n.endswith(".list")]


def floor(paths_list, directory, sizes):
    """Reads every input twice and makes as many files of as many bytes as
    the run made."""
    out = os.path.join(directory, "floor.out")
    os.makedirs(out)
    start = time.perf_counter()
    for _ in range(2):
        with open(paths_list) as names:
            subprocess.run(["xargs", "cat"], stdin=names, stdout=subprocess.DEVNULL,
                           cwd=directory, check=True)
    zeros = bytes(max(sizes, default=0))
    for k, size in enumerate(sizes):
        fd = os.open(os.path.join(out, f"f{k}"), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
        os.write(fd, zeros[:size])
        os.close(fd)
    elapsed = time.perf_counter() - start
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    os.rmdir(out)
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool", nargs="?", default="build/hoopjoin")
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    sizes = [int(s) for s in args.sizes.split(",")]
    print("| way | designs | hoopjoin s | µs a design | floor s | ratio |")
    print("|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory(prefix="hoopjoin-scaling-") as tmp:
        for way, options, fill, (w, h), own in WAYS:
            directory = os.path.join(tmp, way.replace(" ", "_"))
            os.makedirs(directory)
            stopped = False
            for n in sizes:
                if stopped:
                    print(f"| {way} | {n:,} | not run: a smaller size passed {LIMIT_S} s | | | |")
                    continue
                names = []
                for i in range(n):
                    name = f"d{i:06}.pcs"
                    if not os.path.exists(os.path.join(directory, name)):
                        # Made once, kept for the larger sizes.
                        write_design(os.path.join(directory, name), *design_size(i, w, h, own),
                                     THREADS[i % len(THREADS)])
                    names.append(name)
                listing = os.path.join(directory, f"{n}.list")
                with open(listing, "w") as f:
                    for name in names:
                        if fill:
                            f.write("--copies=fill\n")
                        f.write(name + "\n")
                before = set(os.listdir(directory))
                command = [tool, "-o", "out.pcs"] + options + ["@" + os.path.basename(listing)]
                times, floors = [], []
                for run in range(args.runs):
                    for stale in set(os.listdir(directory)) - before:
                        os.remove(os.path.join(directory, stale))
                    start = time.perf_counter()
                    try:
                        subprocess.run(command, cwd=directory, stdout=subprocess.DEVNULL,
                                       check=True, timeout=LIMIT_S)
                    except subprocess.TimeoutExpired:
                        stopped = True
                        break
                    times.append(time.perf_counter() - start)
                    written = written_files(directory, before)
                    with open(listing) as names_file, \
                            open(os.path.join(directory, "names.list"), "w") as plain:
                        plain.writelines(l for l in names_file if not l.startswith("--"))
                    floors.append(floor(os.path.join(directory, "names.list"), directory, written))
                for stale in set(os.listdir(directory)) - before:
                    os.remove(os.path.join(directory, stale))
                if stopped:
                    print(f"| {way} | {n:,} | stopped after {LIMIT_S} s | | | |")
                    continue
                t, f = statistics.median(times), statistics.median(floors)
                print(f"| {way} | {n:,} | {t:.2f} | {t / n * 1e6:.0f} | {f:.2f} | {t / f:.2f} |",
                      flush=True)
            for name in os.listdir(directory):
                os.remove(os.path.join(directory, name))


if __name__ == "__main__":
    main()
