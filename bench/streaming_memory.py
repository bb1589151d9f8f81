#!/usr/bin/env python3
"""Merges one design of 10 million colour-change records and a few stitches
(about 90 MB of PCS, then 30 MB of DST), and one of 65,000 stitches each
after a colour change (the largest output a merge can write), each with its
picture, and prints the tool's peak resident memory for each.

    bench/streaming_memory.py [path/to/hoopjoin]

Of colour changes in a row only the last is written, so the long designs'
output is small and their input is what must stream; the last one's output
and picture are the largest there are. The script checks each merged file
before it reports.
"""
import os
import struct
import subprocess
import sys
import tempfile

CHANGES = 10_000_000
MANY = 65_000
LIMIT_KIB = 4 * 1024


def design(path):
    palette = struct.pack("<4B", 200, 0, 0, 0) + struct.pack("<4B", 0, 0, 200, 0) + bytes(56)
    stitches = [struct.pack("<iiB", i * 100, i * 50, 0) for i in range(4)]
    pair = struct.pack("<iiB", 1, 0, 3) + struct.pack("<iiB", 0, 0, 3)
    with open(path, "wb") as f:
        f.write(b"2\x03" + struct.pack("<h", 16) + palette + struct.pack("<H", len(stitches)))
        f.write(stitches[0] + stitches[1])
        block = pair * 50_000
        for _ in range(CHANGES // 100_000):
            f.write(block)
        f.write(stitches[2] + stitches[3])


def dst_design(path):
    """A DST file: a stitch, 10 million colour changes, three stitches."""
    stitch, change = b"\x00\x00\x03", b"\x00\x00\xc3"
    with open(path, "wb") as f:
        f.write(b"LA:long\r\x1a".ljust(512, b" "))
        f.write(stitch)
        block = change * 100_000
        for _ in range(CHANGES // 100_000):
            f.write(block)
        f.write(stitch * 3 + b"\x00\x00\xf3")


def many_stitches(path):
    """65,000 stitches, a colour change to the other colour before each."""
    palette = struct.pack("<4B", 200, 0, 0, 0) + struct.pack("<4B", 0, 0, 200, 0) + bytes(56)
    with open(path, "wb") as f:
        f.write(b"2\x03" + struct.pack("<h", 16) + palette + struct.pack("<H", MANY))
        f.write(b"".join(struct.pack("<iiB", k % 2, 0, 3) + struct.pack("<iiB", k % 1000, k // 1000, 0)
                         for k in range(MANY)))


def run_measured(command):
    """Runs the command under /usr/bin/time, which starts it from a small
    process: a child forked from Python would count Python's pages too."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".rss") as rss:
        run = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name] + command,
                             stdout=subprocess.PIPE, check=False)
        return run, int(rss.read().split()[-1])


def merge(tool, tmp, name, make, stitches, changes_written, first_change, what):
    src = os.path.join(tmp, name)
    out = os.path.join(tmp, "out.pcs")
    svg = os.path.join(tmp, "out.svg")
    make(src)
    run, peak_kib = run_measured([tool, "-o", out, "--preview=" + svg, src])
    if run.returncode != 0:
        sys.exit(f"hoopjoin failed with status {run.returncode} on {name}")
    expected_size = 70 + (stitches + changes_written) * 9 + 26
    size = os.path.getsize(out)
    with open(out, "rb") as f:
        head = f.read(70 + 9 * 3)
    count = struct.unpack_from("<H", head, 68)[0]
    if size != expected_size or count != stitches or head[70 + 9 * first_change + 8] != 3:
        sys.exit(f"{name}: merged output is wrong: {size} bytes, stitch count {count}")
    input_mb = os.path.getsize(src) / 1e6
    print(f"{name:<16} {input_mb:.1f} MB in, {what}; {size / 1e6:.2f} MB out and a "
          f"{os.path.getsize(svg) / 1e6:.1f} MB picture, checked")
    print(f"peak resident    {peak_kib} KiB ({peak_kib / 1024:.2f} MiB)")
    os.remove(src)
    os.remove(out)
    os.remove(svg)
    return peak_kib


def main():
    tool = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/hoopjoin")
    with tempfile.TemporaryDirectory(prefix="hoopjoin-stream-") as tmp:
        # Of each long run of changes only the last is written: in the PCS
        # file a stop (the colour in force again), in the DST file a change.
        long_run = f"{CHANGES} colour changes, 4 stitches"
        peaks = [merge(tool, tmp, "heavy.pcs", design, 4, 1, 2, long_run),
                 merge(tool, tmp, "long.dst", dst_design, 4, 1, 1, long_run),
                 merge(tool, tmp, "many.pcs", many_stitches, MANY, MANY - 1, 1,
                       f"{MANY} stitches, a colour change before each")]
    worst = max(peaks)
    verdict = "under" if worst < LIMIT_KIB else "OVER"
    print(f"target           {verdict} {LIMIT_KIB} KiB")
    return 0 if worst < LIMIT_KIB else 1


if __name__ == "__main__":
    sys.exit(main())
