#!/usr/bin/env python3
"""The three places a user reads of the options say the same: --help, the
manual page and the README each list every long option the tool knows, and
nothing else; a thread chart written as --help shows it is read whole.

    documents_test.py path/to/hoopjoin path/to/source
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

TOOL = None
SOURCE = None
OPTION = re.compile(r"--[a-z][a-z-]*|@FILE|--(?![\w-])")


def help_text():
    run = subprocess.run([TOOL, "--help"], capture_output=True, timeout=30)
    assert run.returncode == 0, run
    return run.stdout.decode()


def known_options():
    """What the tool takes: its table of long options, @FILE and --."""
    with open(os.path.join(SOURCE, "cli", "long_options.cpp"), encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("constexpr Known known[]"):]
    table = table[:table.index("};")]
    return {"--" + name for name in re.findall(r'\{"([a-z-]+)",', table)} | {"@FILE", "--"}


def listed_in_help(text):
    """Each entry of the long options: a line indented by two spaces."""
    part = text[text.index("Long options:"):text.index("Hoop file formats")]
    names = set()
    for line in part.splitlines():
        if re.match(r"  \S", line):
            names |= set(OPTION.findall(line.split("=")[0] if "=" in line else line))
    return names


def listed_in_manual():
    """Each entry of OPTIONS: the line after .TP."""
    with open(os.path.join(SOURCE, "hoopjoin.1"), encoding="utf-8") as f:
        lines = f.read().replace("\\-", "-").splitlines()
    start = lines.index(".SH OPTIONS")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH "))
    names = set()
    for k in range(start, end - 1):
        if lines[k] == ".TP":
            head = lines[k + 1]
            head = head.split("=")[0] if "=" in head else head
            names |= {n for n in OPTION.findall(head)}
            if re.match(r"\.BI @ ", head):
                names.add("@FILE")
    return names


def listed_in_readme():
    """Each row of the options table under Usage: its first cell."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    usage = text[text.index("## Usage"):]
    usage = usage[:usage.index("\n## ", 1)]
    names = set()
    for line in usage.splitlines():
        if line.startswith("| `") and not line.startswith("| `-o") and "|---" not in line:
            cell = line.split(" | ")[0]
            names |= {n.split("=")[0] for n in re.findall(r"`([^`]+)`", cell)
                      if n.startswith("--") or n.startswith("@")}
    return names


class Documents(unittest.TestCase):
    def test_help_the_manual_and_the_readme_list_every_long_option(self):
        known = known_options()
        # A table as short as the tool's would mean the reading went wrong.
        self.assertGreater(len(known), 15)
        for where, listed in (("--help", listed_in_help(help_text())),
                              ("the manual page", listed_in_manual()),
                              ("README.md", listed_in_readme())):
            with self.subTest(where=where):
                self.assertEqual(sorted(known - listed), [], f"not in {where}")
                self.assertEqual(sorted(listed - known), [], f"in {where}, not a known option")

    def test_a_thread_chart_written_as_help_shows_it_is_read_whole(self):
        text = help_text()
        entry = text[text.index("  --threads=FILE"):]
        entry = entry[:entry.index("\n  @FILE")]
        chart = [line[6:] for line in entry.splitlines() if line.startswith("      ")]
        self.assertGreaterEqual(len(chart), 2, entry)
        first = chart[1].split(",")
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "mine.csv"), "w", encoding="utf-8") as f:
                f.write("\n".join(chart) + "\n")
            star = os.path.join(SOURCE, "examples", "star.pcs")
            run = subprocess.run([TOOL, "--threads=mine.csv", "--preview=p.svg", star],
                                 cwd=tmp, capture_output=True, timeout=60)
            out = run.stdout.decode()
            self.assertEqual(run.returncode, 0, out)
            self.assertNotIn("mine.csv line", out)
            with open(os.path.join(tmp, "p.svg"), encoding="utf-8") as f:
                picture = f.read()
            # The chart's first thread, the one a missing header line loses,
            # names a color of the picture.
            self.assertIn(" ".join(first[:3]), picture)


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
