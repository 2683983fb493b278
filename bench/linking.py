#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The organiser's start, linked statically against dynamically: the first
usable screen's own time (as bench.py takes it), CPU and resident memory,
the two programs started in turn, the order rotated every round.

    bench/linking.py --static build-static/kelm --dynamic build-dynamic/kelm [--starts 41]"""

import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402


class Build(bench.Kelm):
    def __init__(self, name, exe):
        super().__init__(exe)
        self.name = name


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--static", required=True, help="kelm built with -DKELM_STATIC=ON")
    ap.add_argument("--dynamic", required=True, help="kelm built with -DKELM_STATIC=OFF")
    ap.add_argument("--starts", type=int, default=41, help="starts of each after the warm-up (41)")
    args = ap.parse_args()
    builds = [Build("static", args.static), Build("dynamic", args.dynamic)]
    results = bench.start_rounds(builds, args.starts)
    print(f"| kelm ({args.starts} starts) | first usable screen, own time, median (quartiles) | CPU to get there | resident |")
    print("|---|---|---|---|")
    for b in builds:
        r = results[b.name]
        print(f"| {b.name:7} | {bench.fmt_spread_ms(r['start'])} | {bench.fmt_cpu_ms(r['start_cpu'])} "
              f"| {bench.fmt_mb(r['rss'])} |")


if __name__ == "__main__":
    main()
