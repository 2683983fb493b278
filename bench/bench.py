#!/usr/bin/env python3
"""Measures the organiser beside calcurse and abook in a pseudo-terminal and
prints one table, then the cost of the heaviest operations at full capacity.

    bench/bench.py --kelm build-bench/kelm [--keys 30] [--idle 10] [--only kelm]

Every program runs in a throw-away home and data folder. A screen of the
organiser that is not built yet is reported as n/a."""

import argparse
import curses
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datafiles as df  # noqa: E402
from pty_driver import Program  # noqa: E402

TERM = "xterm-256color"
ROWS, COLS = 25, 80
TODAY = "3/15/85"
YEAR, MONTH, DAY = 1985, 3, 15


def terminfo_keys():
    fd = os.open(os.devnull, os.O_WRONLY)
    try:
        curses.setupterm(TERM, fd)
    finally:
        os.close(fd)
    names = {"up": "kcuu1", "down": "kcud1", "right": "kcuf1", "left": "kcub1", "home": "khome",
             "end": "kend", "pgup": "kpp", "pgdn": "knp"}
    keys = {k: curses.tigetstr(v) for k, v in names.items()}
    for i in range(1, 11):
        keys[f"f{i}"] = curses.tigetstr(f"kf{i}")
    return keys


KEY = terminfo_keys()


def base_env(home):
    return {"HOME": home, "TERM": TERM, "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "TZ": os.environ.get("TZ", "UTC")}


class Folder:
    """A throw-away folder, removed when the block ends."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="kelm-bench-")
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def write(folder, name, data):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


# --- the three programs ------------------------------------------------------

class Kelm:
    name = "kelm"
    ready_text = "RETURN"

    def __init__(self, exe):
        self.exe = os.path.abspath(exe)

    def prepare(self, folder, columns=80, files=None):
        write(folder, "CONFIG.MRT", df.config(columns))
        for name, data in (files or {}).items():
            write(folder, name, data)

    def spawn(self, folder):
        return Program([self.exe], folder, base_env(folder), ROWS, COLS)

    def to_menu(self, p):
        p.send("\r")
        if not p.wait_for("MM/DD/YY"):
            return False
        p.send(TODAY + "\r")
        if not p.wait_for("introduction"):
            return False
        p.send("\r")
        return p.wait_for("Select Function", limit=10)

    def to_main_view(self, p):
        """The month calendar of today's month."""
        if not self.to_menu(p):
            return False
        p.send(KEY["f1"])
        if not p.wait_for("Select Month"):
            return False
        p.send("\r")
        return p.wait_for("Select Day")

    move_keys = (KEY["right"], KEY["left"])


class Peer:
    """A peer program: started by its name, its main view shows once output settles."""

    def spawn(self, folder):
        return Program([self.name], folder, base_env(folder), ROWS, COLS)

    def to_main_view(self, p):
        return p.settle(0.3, 10) >= 0


class Calcurse(Peer):
    name = "calcurse"
    ready_text = None
    move_keys = (KEY["right"], KEY["left"])  # the calendar panel has the focus at start

    def prepare(self, folder):
        today = time.localtime()
        lines = []
        for d in range(4):
            t = time.localtime(time.mktime(today) + 86400 * d)
            day = time.strftime("%m/%d/%Y", t)
            for h in (9, 14):
                lines.append(f"{day} @ {h:02d}:00 -> {day} @ {h + 1:02d}:00 |Appointment {d}-{h}\n")
        write(folder, ".local/share/calcurse/apts", "".join(lines).encode())


class Abook(Peer):
    name = "abook"
    ready_text = None
    move_keys = (KEY["down"], KEY["up"])

    def prepare(self, folder):
        entries = ["[format]\nprogram=abook\nversion=0.6.1\n"]
        for i in range(20):
            entries.append(f"\n[{i}]\nname=Person {i:02d}\nemail=person{i}@example.org\nphone=555-01{i:02d}\n")
        write(folder, ".abook/addressbook", "".join(entries).encode())


# --- measurements -------------------------------------------------------------

def start_up(prog, prepare=None):
    """Time from start to a settled first screen, and VmRSS then."""
    with Folder() as folder:
        (prepare or prog.prepare)(folder)
        p = prog.spawn(folder)
        try:
            if prog.ready_text:
                ok = p.wait_for(prog.ready_text, limit=10, quiet=0.3)
            else:
                ok = p.settle(0.3, 10) > 0
            if not ok or p.last_output is None:
                return None, None, None
            return p.last_output - p.started, p.rss_kb(), p.cpu_ns()
        finally:
            p.close()


def key_figures(p, keys, count):
    """Bytes, key-to-quiet latency and CPU for count keys, alternating keys."""
    results = [p.key(keys[i % len(keys)]) for i in range(count)]
    return (median([r[0] for r in results]), median([r[1] for r in results]), median([r[2] for r in results]))


def idle(p, seconds):
    """CPU nanoseconds and bytes while waiting for a key, kept clear of a
    minute boundary so that a clock of minutes does not tick inside it."""
    p.settle(0.2, 5)
    now = time.localtime().tm_sec + time.time() % 1
    if now + seconds > 59:
        p.read_for(61 - now)
        p.settle(0.2, 5)
    cpu0 = p.cpu_ns()
    count = p.read_for(seconds)
    return p.cpu_ns() - cpu0, count


def peer_column(prog, args):
    col = {}
    starts = [start_up(prog) for _ in range(args.starts)]
    col["start"] = median([s[0] for s in starts])
    col["rss"] = median([s[1] for s in starts])
    col["start_cpu"] = median([s[2] for s in starts])
    with Folder() as folder:
        prog.prepare(folder)
        p = prog.spawn(folder)
        try:
            if prog.to_main_view(p):
                col["move_bytes"], col["latency"], col["move_cpu"] = key_figures(p, prog.move_keys, args.keys)
                col["idle_cpu80"], col["idle_bytes80"] = idle(p, args.idle)
        finally:
            p.close()
    return col


def start_kelm(kelm, columns, files=None):
    folder = tempfile.mkdtemp(prefix="kelm-bench-")
    kelm.prepare(folder, columns, files)
    return folder, kelm.spawn(folder)


def kelm_column(kelm, args):
    col = {}
    starts = [start_up(kelm, lambda f: kelm.prepare(f, 80)) for _ in range(args.starts)]
    col["start"] = median([s[0] for s in starts])
    col["rss"] = median([s[1] for s in starts])
    col["start_cpu"] = median([s[2] for s in starts])

    files = {df.month_file_name(YEAR, MONTH): df.day_items(YEAR, MONTH, DAY)}
    folder, p = start_kelm(kelm, 80, files)
    try:
        if kelm.to_main_view(p):
            col["rss_main"] = p.rss_kb()
            col["move_bytes"], col["latency"], col["move_cpu"] = key_figures(p, kelm.move_keys, args.keys)
            col["idle_cpu80"], col["idle_bytes80"] = idle(p, args.idle)
            p.send("\r")  # the day list of today
            if p.wait_for("Enter Option", limit=3):
                col["day_bytes"], col["day_latency"], _ = key_figures(p, (KEY["down"], KEY["up"]), args.keys)
        p.send(KEY["f2"])
        if p.wait_for("F5-InsLn", limit=3):
            col["note_bytes"], col["note_latency"], _ = key_figures(p, [bytes([c]) for c in b"abcdefghijklmnopqrstuvwxyz"], min(args.keys, 30))
        p.send(KEY["f4"])
        if p.wait_for("Enter numbers", limit=3):
            results = []
            for i in range(min(args.keys, 20)):
                for digit in str(37 * i + 11):  # a different line each time, so every tape row changes
                    p.key(digit.encode())
                results.append(p.key(b"+"))
            col["calc_bytes"] = median([r[0] for r in results])
            col["calc_latency"] = median([r[1] for r in results])
    finally:
        p.close()
        shutil.rmtree(folder, ignore_errors=True)

    folder, p = start_kelm(kelm, 40)
    try:
        if kelm.to_main_view(p):
            col["move_bytes40"], _, _ = key_figures(p, kelm.move_keys, min(args.keys, 10))
            col["idle_cpu40"], col["idle_bytes40"] = idle(p, args.idle)
    finally:
        p.close()
        shutil.rmtree(folder, ignore_errors=True)
    return col


# --- heaviest operations at capacity ---------------------------------------------

def operation(kelm, files, steps):
    """Runs steps (a function of the program that returns the CPU nanoseconds
    of the measured keys, or None when the screen is not there) in one run of the organiser."""
    folder, p = start_kelm(kelm, 80, files)
    try:
        return steps(p, folder)
    finally:
        p.close()
        shutil.rmtree(folder, ignore_errors=True)


def printed_bytes(folder):
    path = os.path.join(folder, "PRINTER.TXT")
    return os.path.getsize(path) if os.path.exists(path) else 0


def report_steps(kelm):
    def steps(p, folder):
        if not kelm.to_main_view(p):
            return None
        p.key(KEY["f8"])
        if not p.shows("Appts/Obligs/Both"):
            return None
        for answer in (b"X", b"X", b"X", b"X", b"\r", b"\r"):
            p.key(answer)
        if not p.shows("PRINT List"):
            return None
        n, _, cpu = p.key(b"Y", quiet=0.3)
        return cpu, f"{printed_bytes(folder)} bytes printed", n
    return steps


def expand_steps(kelm):
    def steps(p, folder):
        if not kelm.to_main_view(p):
            return None
        p.send(b"\x1b")  # back to the month selection
        if not p.wait_for("Select Month"):
            return None
        n, _, cpu = p.key(b"\r", quiet=0.3)  # the same month again: compact and expand
        return (cpu, "", n) if p.shows("Select Day") else None
    return steps


def notepad_steps(kelm, mode):
    def steps(p, folder):
        if not kelm.to_menu(p):
            return None
        p.send(KEY["f2"])
        if not p.wait_for("F5-InsLn", limit=3):
            return None
        if mode == "page":
            runs = [p.key(KEY["pgdn"]) for _ in range(40)]
            cpus = [r[2] for r in runs]
            return (max(cpus), f"slowest of 40 PgDn; first 5 {fmt_us(median(cpus[:5]))}, last 5 {fmt_us(median(cpus[-5:]))}",
                    median([r[0] for r in runs]))
        if mode == "end":
            n, _, cpu = p.key(KEY["end"])
            return cpu, "", n
        p.key(KEY["f8"])
        p.key(b"F")
        if not p.shows("Expanded"):
            return None
        n, _, cpu = p.key(b"N" if mode == "plain" else b"Y", quiet=0.3)
        return cpu, f"{printed_bytes(folder)} bytes printed", n
    return steps


def rolodisk_steps(kelm):
    def steps(p, folder):
        if not kelm.to_menu(p):
            return None
        p.send(KEY["f3"])
        if not p.wait_for("F5-Add", limit=3):
            return None
        runs = [p.key(k) for k in (b"Z", b"Y", b"z", b"A", b"y", b"M", b"m", b"Z")]
        cpus = [r[2] for r in runs]
        return max(cpus), f"slowest of 8 letter searches, median {fmt_us(median(cpus))}", median([r[0] for r in runs])
    return steps


def heavy_operations(kelm):
    month = df.month_file_name(YEAR, MONTH)
    notepad, lines = df.full_notepad()
    cards, count = df.full_card_store()
    table = [
        ("month book sorted and printed in a report", "300 records",
         {month: df.full_month(YEAR, MONTH, 31)}, report_steps(kelm)),
        ("perpetual items expanded into the month", "50 daily items, 250 instances",
         {"PERPETS.MRT": df.daily_perpetuals(YEAR, MONTH, 27)}, expand_steps(kelm)),
        ("notepad paged (PgDn)", f"{lines} lines, {len(notepad) - 2} bytes",
         {"NOTES.NP": notepad}, notepad_steps(kelm, "page")),
        ("notepad End key", f"{lines} lines", {"NOTES.NP": notepad}, notepad_steps(kelm, "end")),
        ("notepad listed, line for line", f"{lines} lines", {"NOTES.NP": notepad}, notepad_steps(kelm, "plain")),
        ("notepad listed, expanded print", f"{lines} lines", {"NOTES.NP": notepad}, notepad_steps(kelm, "expanded")),
        ("card store searched by letter", f"{count} cards, {len(cards) - 2} bytes",
         {"ROLODISK.MRT": cards}, rolodisk_steps(kelm)),
    ]
    rows = []
    for name, size, files, steps in table:
        full = operation(kelm, files, steps)
        empty = operation(kelm, {}, steps)
        rows.append((name, size, full, empty))
    return rows


# --- the table -------------------------------------------------------------------

def fmt_ms(seconds):
    return "n/a" if seconds is None else f"{seconds * 1000:.2f} ms"


def fmt_us(ns):
    return "n/a" if ns is None else (f"{ns / 1e6:.2f} ms" if ns >= 1e6 else f"{ns / 1e3:.0f} µs")


def fmt_cpu(ns):
    return "n/a" if ns is None else f"{ns / 1e6:.3f} ms"


def fmt_mb(kb):
    return "n/a" if kb is None else f"{kb / 1024:.1f} MB"


def fmt_n(n):
    return "n/a" if n is None else f"{n:.0f}"


ROWS_MAIN = [
    ("start to a settled first screen", "start", fmt_ms, "≤ best"),
    ("  CPU used to get there (schedstat)", "start_cpu", fmt_cpu, ""),
    ("resident memory after start (VmRSS)", "rss", fmt_mb, "≤ best"),
    ("  kelm in the month calendar", "rss_main", fmt_mb, ""),
    ("bytes for one cursor-move key, main view", "move_bytes", fmt_n, "< best / 3"),
    ("  kelm at 40 columns", "move_bytes40", fmt_n, "< best / 3"),
    ("  kelm day-list cursor (Down/Up)", "day_bytes", fmt_n, "only changed cells"),
    ("  kelm Note Pad, one typed character", "note_bytes", fmt_n, "only changed cells"),
    ("  kelm calculator entry adding a tape line", "calc_bytes", fmt_n, "only changed cells"),
    ("key to output going quiet, median", "latency", fmt_ms, "≤ best"),
    ("  kelm day list / Note Pad / calculator", None, None, "≤ best"),
    ("CPU for one cursor-move key, median", "move_cpu", fmt_cpu, ""),
    ("CPU while waiting 10 s for a key, 80 columns", "idle_cpu80", fmt_cpu, "none"),
    ("CPU while waiting 10 s for a key, 40 columns", "idle_cpu40", fmt_cpu, "none"),
    ("bytes written while idle 10 s, 80 columns", "idle_bytes80", fmt_n, "0 (clock: once a minute)"),
    ("bytes written while idle 10 s, 40 columns", "idle_bytes40", fmt_n, "0"),
]


def best(cols, key, names):
    values = [cols[n].get(key) for n in names if cols[n].get(key) is not None]
    return min(values) if values else None


def print_table(cols, names, out):
    header = ["measure"] + names + ["target for kelm"]
    lines = []
    for label, key, fmt, target in ROWS_MAIN:
        if key is None:
            k = cols.get("kelm", {})
            cell = " / ".join(fmt_ms(k.get(x)) for x in ("day_latency", "note_latency", "calc_latency"))
            row = [label] + [cell if n == "kelm" else "—" for n in names] + [target]
        else:
            row = [label] + [fmt(cols[n].get(key)) if (key in cols[n] or n == "kelm") else "—" for n in names] + [target]
        lines.append(row)
    widths = [max(len(r[i]) for r in [header] + lines) for i in range(len(header))]
    def emit(r):
        out.write("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |\n")
    emit(header)
    out.write("|" + "|".join("-" * (w + 2) for w in widths) + "|\n")
    for r in lines:
        emit(r)
    peers = [n for n in names if n != "kelm"]
    if "kelm" in cols and peers:
        out.write("\nkelm against the best peer:")
        for key, label in (("start", "start"), ("rss", "memory"), ("move_bytes", "move bytes"), ("latency", "latency")):
            b, k = best(cols, key, peers), cols["kelm"].get(key)
            if b and k is not None:
                out.write(f" {label} {k / b:.2f}x;")
        out.write("\n")


def print_heavy(rows, out):
    header = ["operation: kelm's CPU for the key (schedstat)", "data", "full", "empty", "full − empty",
              "bytes to the terminal, full / empty", "note"]
    lines = []
    for name, size, full, empty in rows:
        diff = fmt_us(full[0] - empty[0]) if full and empty and full[0] >= empty[0] else ("≤ 0" if full and empty else "n/a")
        nbytes = f"{fmt_n(full[2]) if full else 'n/a'} / {fmt_n(empty[2]) if empty else 'n/a'}"
        lines.append([name, size, fmt_us(full[0]) if full else "n/a", fmt_us(empty[0]) if empty else "n/a", diff,
                      nbytes, full[1] if full else ""])
    widths = [max(len(r[i]) for r in [header] + lines) for i in range(len(header))]
    def emit(r):
        out.write("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |\n")
    emit(header)
    out.write("|" + "|".join("-" * (w + 2) for w in widths) + "|\n")
    for r in lines:
        emit(r)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kelm", required=True, help="the organiser's executable")
    ap.add_argument("--keys", type=int, default=30, help="keys per latency and bytes figure")
    ap.add_argument("--starts", type=int, default=9, help="starts per start-up figure")
    ap.add_argument("--idle", type=float, default=10.0, help="seconds of each idle wait")
    ap.add_argument("--only", action="append", help="kelm, calcurse or abook (repeatable)")
    ap.add_argument("--no-heavy", action="store_true", help="skip the operations at capacity")
    args = ap.parse_args()

    kelm = Kelm(os.path.abspath(args.kelm))
    programs = [kelm, Calcurse(), Abook()]
    names = [p.name for p in programs if not args.only or p.name in args.only]
    cols = {}
    for prog in programs:
        if prog.name not in names:
            continue
        if prog.name != "kelm" and not shutil.which(prog.name):
            names.remove(prog.name)
            continue
        print(f"measuring {prog.name} ...", file=sys.stderr)
        cols[prog.name] = kelm_column(kelm, args) if prog is kelm else peer_column(prog, args)
    print_table(cols, names, sys.stdout)
    if "kelm" in names and not args.no_heavy:
        print("measuring the operations at capacity ...", file=sys.stderr)
        print()
        print_heavy(heavy_operations(kelm), sys.stdout)


if __name__ == "__main__":
    main()
