#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times dacfg-tool's export and import of a full Node.cfg beside od.

Makes a "Node.cfg" of all 255 nodes (every field filled, some nodes with odd
bytes that export writes as objects) and a "DA.CFG", then runs, taking turns:

  od -An -tx1 Node.cfg           reads the same bytes and formats them
  dacfg-tool export              both files as JSON
  dacfg-tool import FILE         that JSON into the same files (all read and
                                 compared, nothing written)
  dacfg-tool import FILE         into an empty directory (all 255 records
                                 and the site record written)
  dacfg-tool import FILE         the largest document an export gives (every
                                 field of the 255 nodes and the site the
                                 longest object form) into its own files

Each is a whole process, started and waited for, its standard output going
to a file as a script would send it. Prints the wall-clock time and the
processor time (user + system) of each as a median with minimum and maximum
over the runs, and the ratio of each median to od's. Figures are printed,
never checked.

Python 3 standard library only.

  bench/tool_bench.py PATH/TO/dacfg-tool [--runs N]
"""

import argparse
import os
import platform
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

NODES = 255
WIDTH = 40


def counted(text: bytes, length=None, width=WIDTH) -> bytes:
    if length is None:
        length = len(text)
    return struct.pack("<h", length) + text[:width].ljust(width, b" ")


def node_record(n: int) -> bytes:
    fields = [
        b"C:\\BBS\\NODE%d\\DOOR.SYS" % n,
        b"dsz port %d sx %%1" % n,
        b"dsz port %d sy %%1" % n,
        b"dsz port %d sz %%1" % n,
        b"dsz port %d rx" % n,
        b"dsz port %d ry" % n,
        b"dsz port %d rz" % n,
    ]
    record = b"".join(counted(f) for f in fields)
    if n % 17 == 0:  # odd bytes: lower case, a length past the width, a tail
        record = counted(b"c:\\bbs\\door.sys") + record[42:]
        record = record[:42] + counted(b"x" * 40, 45) + record[84:]
        record = record[:84] + counted(b"rz\x00\x1b[2J") + record[126:]
    assert len(record) == 294
    return record


def site_record() -> bytes:
    return (counted(b"Lantern Street") + counted(b"Mira") + counted(b"Osgun")
            + counted(b"YES", width=3))


def worst_field(width=WIDTH) -> bytes:
    """A field that exports as the longest object: 40 escaped bytes, -32768."""
    return struct.pack("<h", -32768) + b"\x01" * width


def run(argv, cwd, out_path):
    """Runs one process; its wall and processor times in seconds."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(out_path, "wb") as out:
        start = time.perf_counter()
        status = subprocess.call(argv, cwd=cwd, stdout=out, stdin=subprocess.DEVNULL)
        wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if status != 0:
        sys.exit("%s exited with %d" % (" ".join(argv), status))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def summary(values, scale=1000.0):
    v = [x * scale for x in values]
    return "%8.3f ms  [%.3f .. %.3f]" % (statistics.median(v), min(v), max(v))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool", help="the dacfg-tool binary")
    parser.add_argument("--runs", type=int, default=41, help="runs of each (default 41)")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    od = shutil.which("od")
    if od is None:
        sys.exit("od not found")

    work = tempfile.mkdtemp(prefix="dacfg-tool-bench-")
    try:
        files = os.path.join(work, "files")
        empty = os.path.join(work, "empty")
        worst = os.path.join(work, "worst")
        os.mkdir(files)
        os.mkdir(empty)
        os.mkdir(worst)
        with open(os.path.join(worst, "Node.cfg"), "wb") as f:
            f.write(worst_field() * 7 * NODES)
        with open(os.path.join(worst, "DA.CFG"), "wb") as f:
            f.write(worst_field() * 3 + worst_field(3))
        worst_document = os.path.join(work, "worst.json")
        with open(os.path.join(files, "Node.cfg"), "wb") as f:
            f.write(b"".join(node_record(n) for n in range(1, NODES + 1)))
        with open(os.path.join(files, "DA.CFG"), "wb") as f:
            f.write(site_record())
        node_size = os.path.getsize(os.path.join(files, "Node.cfg"))
        document = os.path.join(work, "export.json")
        od_out = os.path.join(work, "od.txt")
        sink = os.path.join(work, "out.txt")

        cases = [
            ("od -An -tx1 Node.cfg", [od, "-An", "-tx1", "Node.cfg"], files, od_out, None),
            ("dacfg-tool export", [tool, "export"], files, document, None),
            ("dacfg-tool import (unchanged)", [tool, "import", document], files, sink, None),
            ("dacfg-tool import (empty dir)", [tool, "import", document], empty, sink, empty),
            ("dacfg-tool import (largest)", [tool, "import", worst_document], worst, sink, None),
        ]
        run(cases[1][1], files, document)  # the documents the imports read
        run([tool, "export"], worst, worst_document)
        walls = {name: [] for name, *_ in cases}
        cpus = {name: [] for name, *_ in cases}
        for i in range(args.runs):
            order = cases if i % 2 == 0 else list(reversed(cases))
            for name, argv, cwd, out, clear in order:
                if clear:
                    for entry in os.listdir(clear):
                        os.remove(os.path.join(clear, entry))
                wall, cpu = run(argv, cwd, out)
                walls[name].append(wall)
                cpus[name].append(cpu)

        # The figures mean something only if the commands did their work.
        with open(os.path.join(files, "Node.cfg"), "rb") as a, \
                open(os.path.join(empty, "Node.cfg"), "rb") as b:
            same = a.read() == b.read()
        od_size = os.path.getsize(od_out)
        json_size = os.path.getsize(document)
        worst_size = os.path.getsize(worst_document)

        print("dacfg-tool export and import beside od  %s UTC"
              % time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime()))
        print("  tool    %s" % tool)
        print("  machine %s, %d processors, load average %s"
              % (platform.machine(), os.cpu_count() or 0,
                 " ".join("%.2f" % x for x in os.getloadavg())))
        print("  Node.cfg %d bytes (%d nodes), DA.CFG 131 bytes; od writes %d bytes, "
              "export %d bytes of JSON" % (node_size, NODES, od_size, json_size))
        print("  import into an empty directory reproduces Node.cfg byte for byte: %s"
              % ("yes" if same else "NO"))
        print("  the largest document: %d bytes of JSON" % worst_size)
        print("  %d runs of each, taking turns; medians [min .. max]" % args.runs)
        print()
        base_wall = statistics.median(walls[cases[0][0]])
        base_cpu = statistics.median(cpus[cases[0][0]])
        print("  %-31s %-32s %-32s %s" % ("", "wall clock", "processor (user+system)",
                                          "ratio to od (wall, processor)"))
        for name, *_ in cases:
            w = statistics.median(walls[name])
            c = statistics.median(cpus[name])
            print("  %-31s %-32s %-32s %.2f, %s" % (
                name, summary(walls[name]), summary(cpus[name]), w / base_wall,
                "%.2f" % (c / base_cpu) if base_cpu > 0 else "-"))
        print()
        print("Target: export and import no slower than od (ratio at most 1.00)")
        for name, *_ in cases[1:]:
            ratio = statistics.median(walls[name]) / base_wall
            print("  %-31s %.2f  %s" % (name, ratio, "met" if ratio <= 1.0 else "NOT met"))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
