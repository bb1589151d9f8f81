#!/usr/bin/env python3
"""Merges one design of 10 million colour-change records and a few stitches
(about 90 MB of PCS, then 30 MB of DST) and prints the tool's peak resident
memory for each.

    bench/streaming_memory.py [path/to/hoopjoin]

The PCS records alternate between two colours, and each DST colour block gets
the next placeholder thread, so every change is written to the output as well
(but the PCS file's first); the script checks the merged file before it
reports.
"""
import os
import struct
import subprocess
import sys
import tempfile

CHANGES = 10_000_000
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


def run_measured(command):
    """Runs the command under /usr/bin/time, which starts it from a small
    process: a child forked from Python would count Python's pages too."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".rss") as rss:
        run = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name] + command,
                             stdout=subprocess.PIPE, check=False)
        return run, int(rss.read().split()[-1])


def merge(tool, tmp, name, make, changes_written, first_change):
    src = os.path.join(tmp, name)
    out = os.path.join(tmp, "out.pcs")
    make(src)
    run, peak_kib = run_measured([tool, "-o", out, src])
    if run.returncode != 0:
        sys.exit(f"hoopjoin failed with status {run.returncode} on {name}")
    expected_size = 70 + (4 + changes_written) * 9 + 26
    size = os.path.getsize(out)
    with open(out, "rb") as f:
        head = f.read(70 + 9 * 3)
    count = struct.unpack_from("<H", head, 68)[0]
    if size != expected_size or count != 4 or head[70 + 9 * first_change + 8] != 3:
        sys.exit(f"{name}: merged output is wrong: {size} bytes, stitch count {count}")
    input_mb = os.path.getsize(src) / 1e6
    print(f"{name:<16} {input_mb:.1f} MB in, {CHANGES} colour changes, 4 stitches; "
          f"{size / 1e6:.1f} MB out, checked")
    print(f"peak resident    {peak_kib} KiB ({peak_kib / 1024:.2f} MiB)")
    os.remove(src)
    os.remove(out)
    return peak_kib


def main():
    tool = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/hoopjoin")
    with tempfile.TemporaryDirectory(prefix="hoopjoin-stream-") as tmp:
        # The first colour selected takes merged index 0, already in force, so
        # every change but the first of the PCS file is written.
        peaks = [merge(tool, tmp, "heavy.pcs", design, CHANGES - 1, 2),
                 merge(tool, tmp, "long.dst", dst_design, CHANGES, 1)]
    worst = max(peaks)
    verdict = "under" if worst < LIMIT_KIB else "OVER"
    print(f"target           {verdict} {LIMIT_KIB} KiB")
    return 0 if worst < LIMIT_KIB else 1


if __name__ == "__main__":
    sys.exit(main())
