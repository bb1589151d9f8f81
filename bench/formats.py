#!/usr/bin/env python3
"""What writing each hoop-file format costs against PCS, for the same merge.

    bench/formats.py [path/to/hoopjoin] [--runs N]

Two sets from the whole-process benchmark: the typical one (12 designs of
5,000 stitches, one file) and many small designs in 120 x 115 mm hoops (3,000
designs of 20 stitches, hundreds of files). Each format's run and the PCS run
of the same set alternate, one pair after another, and the table gives the
median of the pairs' ratios of CPU time (user and system of the child), with
and without pictures.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_process  # noqa: E402

FORMATS = ["dst", "exp", "jef", "pes", "pec", "vp3"]


def cpu_of(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool", nargs="?", default="build/hoopjoin")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    sets = [("typical", []), ("many", ["--hoop=120x115"])]
    rows = []
    with tempfile.TemporaryDirectory(prefix="hoopjoin-formats-") as tmp:
        for name, options in sets:
            directory = os.path.join(tmp, name)
            os.makedirs(directory)
            paths = whole_process.make_set(name, directory)
            for pictures in (False, True):
                def command(extension):
                    out = os.path.join(directory, "out", "hoops." + extension)
                    os.makedirs(os.path.dirname(out), exist_ok=True)
                    extra = ["--preview=" + os.path.join(directory, "out", extension + ".svg")] \
                        if pictures else []
                    return [tool, "-o", out] + options + extra + paths

                base = command("pcs")
                cpu_of(base)
                for fmt in FORMATS:
                    run = command(fmt)
                    cpu_of(run)
                    ratios = []
                    for _ in range(args.runs):
                        a = cpu_of(run)
                        b = cpu_of(base)
                        ratios.append(a / b if b > 0 else float("nan"))
                    rows.append((name, "yes" if pictures else "no", fmt.upper(),
                                 statistics.median(ratios), min(ratios), max(ratios)))
    print(f"{'set':<8} {'pictures':<8} {'format':<6} {'times PCS':>9} {'min':>6} {'max':>6}")
    for name, pictures, fmt, median, low, high in rows:
        print(f"{name:<8} {pictures:<8} {fmt:<6} {median:9.2f} {low:6.2f} {high:6.2f}")


if __name__ == "__main__":
    main()
