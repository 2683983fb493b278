#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The sync's no-change run beside vdirsyncer's over the same vdir.

    bench/sync_bench.py --kelm build-bench/kelm [--runs 7]

A large book (two years of months of 300 items each, 50 perpetual items,
1,000 cards) is synced once into a vdir; vdirsyncer pairs that vdir with a
second filesystem vdir and syncs once. Then, in turns, `kelm sync` and
`vdirsyncer sync` run again with nothing changed; the medians of their
whole-process times are printed, with whether kelm's run changed any file's
modification time. Prints a Markdown table.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datafiles as df  # noqa: E402

WEEKLY, MONTHLY = 0x400, 0x600


def large_book(folder):
    for year in (2024, 2025):
        for month in range(1, 13):
            with open(os.path.join(folder, df.month_file_name(year, month)), "wb") as f:
                f.write(df.full_month(year, month, 28, seed=year * 12 + month))
    start = df.packed_date(2024, 1, 1)
    perpetuals = [df.record((WEEKLY | 1 + i % 7) if i % 2 else (MONTHLY | 1 + i % 28), df.APPOINTMENT,
                            600 + (i % 12) * 100, 0, f"Recurring {i:02d}", start, df.PERPETUAL) for i in range(50)]
    with open(os.path.join(folder, "PERPETS.MRT"), "wb") as f:
        f.write(df.record_table(perpetuals))
    # The card store holds 14,333 bytes: a thousand cards fit when each is short.
    cards = sorted(f"N{i:04d}\n\n\n\n\n".encode() for i in range(1000))
    with open(os.path.join(folder, "ROLODISK.MRT"), "wb") as f:
        f.write(b"".join(c + b"\0" for c in cards) + b"\0\0\0")


def timed(words, env=None):
    started = time.perf_counter()
    r = subprocess.run(words, capture_output=True, text=True, env=env)
    elapsed = time.perf_counter() - started
    if r.returncode != 0:
        sys.exit(f"{' '.join(words)}: exit status {r.returncode}\n{r.stdout}\n{r.stderr}")
    return elapsed, r.stdout


def mtimes(*roots):
    out = {}
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                out[path] = os.stat(path).st_mtime_ns
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kelm", required=True)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    if not shutil.which("vdirsyncer"):
        sys.exit("vdirsyncer is not installed (bench/run.sh installs it)")
    kelm = os.path.abspath(args.kelm)
    root = tempfile.mkdtemp(prefix="kelm-sync-bench-")
    try:
        data, vdir, mirror = (os.path.join(root, n) for n in ("data", "vdir", "mirror"))
        os.makedirs(data)
        large_book(data)
        first, out = timed([kelm, "-D", data, "sync", "--vdir", vdir])
        items = sum(len(os.listdir(os.path.join(vdir, c))) for c in ("calendar", "contacts"))
        conf = os.path.join(root, "vdirsyncer.conf")
        with open(conf, "w") as f:
            f.write(f'[general]\nstatus_path = "{root}/status/"\n')
            for kind, ext in (("calendar", ".ics"), ("contacts", ".vcf")):
                os.makedirs(os.path.join(mirror, kind))
                f.write(f'[pair {kind}]\na = "{kind}_a"\nb = "{kind}_b"\ncollections = null\n'
                        f'[storage {kind}_a]\ntype = "filesystem"\npath = "{vdir}/{kind}/"\nfileext = "{ext}"\n'
                        f'[storage {kind}_b]\ntype = "filesystem"\npath = "{mirror}/{kind}/"\nfileext = "{ext}"\n')
        timed(["vdirsyncer", "-c", conf, "discover"])
        vfirst, _ = timed(["vdirsyncer", "-c", conf, "sync"])
        kelm_times, vdirsyncer_times, changed = [], [], 0
        for _ in range(args.runs):
            before = mtimes(data, vdir)
            t, _ = timed([kelm, "-D", data, "sync", "--vdir", vdir])
            kelm_times.append(t)
            changed += sum(1 for p, m in mtimes(data, vdir).items() if before.get(p) != m)
            t, _ = timed(["vdirsyncer", "-c", conf, "sync"])
            vdirsyncer_times.append(t)
        k, v = statistics.median(kelm_times), statistics.median(vdirsyncer_times)
        print(f"Sync over {items} items ({args.runs} runs each after the first, medians):\n")
        print("| measure | kelm sync | vdirsyncer sync | target |")
        print("|---|---|---|---|")
        print(f"| first run into an empty vdir | {first * 1000:.0f} ms | {vfirst * 1000:.0f} ms (to a second vdir) | |")
        print(f"| run with nothing changed | {k * 1000:.0f} ms | {v * 1000:.0f} ms | below vdirsyncer's |")
        print(f"| files whose modification time the no-change runs changed | {changed} | — | 0 |")
        return 0 if changed == 0 and k < v else 1
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
