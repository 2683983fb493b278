#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures the organiser beside calcurse and abook in a pseudo-terminal and
prints one table.

    bench/bench.py --kelm build-bench/kelm [--quick] [--starts 21] [--keys 20]

Every program runs in a throw-away home and data folder with the same number
of items in its main view. bench/README.md says how each figure is taken."""

import argparse
import concurrent.futures
import curses
import datetime
import math
import os
import shutil
import statistics
import sys
import tempfile
import time
import warnings

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import counters  # noqa: E402
import datafiles as df  # noqa: E402
import import_bench  # noqa: E402
import limit  # noqa: E402
from pty_driver import Program, Screen  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)  # fork() beside the worker threads

TERM = "xterm-256color"
ROWS, COLS = 25, 80
TODAY = "3/15/85"
YEAR, MONTH, DAY = 1985, 3, 15
ITEMS = 12  # items in each program's main view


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
TERMINAL = limit.Terminal(TERM, ROWS, COLS)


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


def quartiles(values):
    values = sorted(v for v in values if v is not None)
    if len(values) < 4:
        return None
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


# --- the three programs ------------------------------------------------------

class Kelm:
    name = "kelm"

    def __init__(self, exe):
        self.exe = os.path.abspath(exe)

    def prepare(self, folder, columns=80, files=None, counting=False):
        write(folder, "CONFIG.MRT", df.config(columns))
        files = {df.month_file_name(YEAR, MONTH): df.day_items(YEAR, MONTH, DAY, ITEMS)} if files is None else files
        for name, data in files.items():
            write(folder, name, data)

    def spawn(self, folder, wrapper=(), slow=1.0):
        return Program(list(wrapper) + [self.exe], folder, base_env(folder), ROWS, COLS, slow)

    def start_time(self, p):
        """Its own time to the function menu: to the first screen, then from each
        answer to a start-up prompt to the last byte of the next screen."""
        if not p.wait_for("RETURN", limit=10):
            return None
        own = p.last_output - p.started
        for answer, shown in (("\r", "MM/DD/YY"), (TODAY + "\r", "introduction"), ("\r", "Select Function")):
            sent = p.send(answer)
            if not p.wait_for(shown, limit=10) or p.last_output < sent:
                return None
            own += p.last_output - sent
        return own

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
        return self.to_menu(p) and self.open(p, KEY["f1"], "Select Month") and self.open(p, b"\r", "Select Day")

    def to_day_list(self, p):
        return self.to_main_view(p) and self.open(p, b"\r", "Enter Option")

    def to_notepad(self, p):
        return self.to_menu(p) and self.open(p, KEY["f2"], "F5-InsLn")

    def to_cards(self, p):
        return self.to_menu(p) and self.open(p, KEY["f3"], "F5-Add")

    def to_calculator(self, p):
        return self.to_menu(p) and self.open(p, KEY["f4"], "Enter numbers")

    @staticmethod
    def open(p, key, shown):
        p.send(key)
        return p.wait_for(shown, limit=5)

    main_keys = (KEY["right"], KEY["left"])
    main_view = "month calendar Right/Left"


class Peer:
    """A peer program: started by its name, its main view shows once output settles."""

    def spawn(self, folder, wrapper=(), slow=1.0):
        return Program(list(wrapper) + [self.name], folder, base_env(folder), ROWS, COLS, slow)

    def start_time(self, p):
        if p.settle(0.3, 10) <= 0 or p.last_output is None:
            return None
        return p.last_output - p.started

    def to_main_view(self, p):
        p.settle(0.3 * min(p.slow, 5.0), min(10 * p.slow, 30))
        return p.total_bytes > 0


class Calcurse(Peer):
    name = "calcurse"
    main_keys = (KEY["right"], KEY["left"])  # the calendar panel has the focus at start
    main_view = "calendar Right/Left"

    def prepare(self, folder, counting=False):
        """Today's appointments, which its appointment panel lists. For counting
        instructions the notify bar is off: it redraws its clock every second."""
        if counting:
            write(folder, ".config/calcurse/conf", b"appearance.notifybar=no\n")
        day = time.strftime("%m/%d/%Y")
        lines = [f"{day} @ {8 + i // 2:02d}:{30 * (i % 2):02d} -> {day} @ {9 + i // 2:02d}:00 |Appointment {i:02d}\n"
                 for i in range(ITEMS)]
        write(folder, ".local/share/calcurse/apts", "".join(lines).encode())


class Abook(Peer):
    name = "abook"
    main_keys = (KEY["down"], KEY["up"])
    main_view = "list Down/Up"

    def prepare(self, folder, counting=False):
        entries = ["[format]\nprogram=abook\nversion=0.6.1\n"]
        for i in range(ITEMS):
            entries.append(f"\n[{i}]\nname=Person {i:02d}\nemail=person{i}@example.org\nphone=555-01{i:02d}\n")
        write(folder, ".abook/addressbook", "".join(entries).encode())


def launch(prog, reach, wrapper=(), slow=1.0, files=None, columns=80, counting=False):
    """Starts prog in a fresh folder and brings it to a screen; returns
    (program, folder) or (None, folder) when the screen did not show."""
    folder = tempfile.mkdtemp(prefix="kelm-bench-")
    if isinstance(prog, Kelm):
        prog.prepare(folder, columns, files)
    else:
        prog.prepare(folder, counting)
    p = prog.spawn(folder, wrapper, slow)
    if not reach(p):
        p.close()
        return None, folder
    return p, folder


def finish(p, folder):
    if p:
        p.close()
    shutil.rmtree(folder, ignore_errors=True)


# --- start-up ----------------------------------------------------------------------

def start_once(prog):
    with Folder() as folder:
        prog.prepare(folder)
        p = prog.spawn(folder)
        try:
            own = prog.start_time(p)
            return (own, p.cpu_ns(), p.rss_kb()) if own is not None else None
        finally:
            p.close()


def start_rounds(programs, starts):
    """One warm-up start each, then `starts` rounds with the order rotated every round."""
    results = {prog.name: [] for prog in programs}
    for rnd in range(starts + 1):
        k = rnd % len(programs)
        for prog in programs[k:] + programs[:k]:
            r = start_once(prog)
            if rnd and r:
                results[prog.name].append(r)
    return {name: {"start": [r[0] for r in rs], "start_cpu": [r[1] for r in rs], "rss": [r[2] for r in rs]}
            for name, rs in results.items()}


# --- bytes against the shortest update ------------------------------------------------

def shortest(before, after, cursor, cursor_after, pen_before, log):
    """(length of the shortest update, whether it replays to `after`), or (None, False).
    The update starts from the terminal as the program left it before the key:
    its screen, its cursor and its pen."""
    try:
        plan, pen = limit.shortest_update(TERMINAL, before, after, cursor, cursor_after, pen_before)
    except limit.Unreachable:
        return None, False
    return len(plan), replays(log, pen, plan, after, cursor_after)


def replays(log, pen, plan, after, cursor):
    """Whether the plan, fed after the program's own bytes and the pen it
    starts from, shows the program's next screen."""
    s = Screen(ROWS, COLS)
    try:
        s.feed(bytes(log))
        s.feed(TERMINAL.pen_change(s.pen(), pen) + plan)
        return limit.same_screen(s.cells(), after) and s.cursor() == cursor
    finally:
        s.close()


def measured_key(p, key):
    """(bytes written, shortest bytes, replay matched, key to last byte, CPU ns) for one key."""
    p.settle(0.05, 2)
    before, cursor, pen, mark = p.screen.cells(), p.screen.cursor(), p.screen.pen(), len(p.screen.log)
    n, latency, cpu = p.key(key)
    size, ok = shortest(before, p.screen.cells(), cursor, p.screen.cursor(), pen, p.screen.log[:mark])
    return n, size, ok, latency, cpu


def key_run(p, keys, count):
    return [measured_key(p, keys[i % len(keys)]) for i in range(count)]


def there_and_back(p, pair, count):
    """count keys of a pair that undo each other, rounded up to an even number,
    so that the program ends where it began."""
    return key_run(p, pair, count + count % 2)


def kelm_keys(kelm, count):
    """The organiser's keys, each in its screen, in one run."""
    out = {}
    p, folder = launch(kelm, kelm.to_main_view)
    try:
        if not p:
            return out
        out["main"] = there_and_back(p, kelm.main_keys, count)
        if Kelm.open(p, b"\r", "Enter Option"):
            out["day"] = there_and_back(p, (KEY["down"], KEY["up"]), count)
        if Kelm.open(p, KEY["f2"], "F5-InsLn"):
            out["note"] = key_run(p, [bytes([c]) for c in b"abcdefghijklmnopqrstuvwxyz"], count)
        if Kelm.open(p, KEY["f4"], "Enter numbers"):
            out["digit"], out["plus"] = [], []
            for i in range(count):
                for digit in str(37 * i + 11):  # a different line each time, so every tape row changes
                    out["digit"].append(measured_key(p, digit.encode()))
                out["plus"].append(measured_key(p, b"+"))
    finally:
        finish(p, folder)
    return out


def peer_keys(prog, count):
    p, folder = launch(prog, prog.to_main_view)
    try:
        return {"main": there_and_back(p, prog.main_keys, count)} if p else {}
    finally:
        finish(p, folder)


# --- idle ---------------------------------------------------------------------------------

def idle_minute(kelm, peers, seconds):
    """Bytes, CPU and the shortest update over `seconds` in the main view, all
    programs at once; kelm at 80 and at 40 columns."""
    runs = [("kelm", kelm, 80)] + [(p.name, p, 80) for p in peers] + [("kelm40", kelm, 40)]
    live = []
    for name, prog, columns in runs:
        p, folder = launch(prog, prog.to_main_view, columns=columns)
        live.append((name, p, folder))
    try:
        marks = {}
        for name, p, _ in live:
            if p:
                p.settle(0.3, 5)
                marks[name] = (p.cpu_ns(), p.total_bytes, p.screen.cells(), p.screen.cursor(), p.screen.pen(),
                               len(p.screen.log))
        end = time.perf_counter() + seconds
        while time.perf_counter() < end:
            for _, p, _ in live:
                if p:
                    p.read_for(0.02)
        out = {}
        for name, p, _ in live:
            if p and name in marks:
                cpu0, bytes0, before, cursor, pen, mark = marks[name]
                size, _ = shortest(before, p.screen.cells(), cursor, p.screen.cursor(), pen, p.screen.log[:mark])
                out[name] = (p.cpu_ns() - cpu0, p.total_bytes - bytes0, size)
        return out
    finally:
        for _, p, folder in live:
            finish(p, folder)


# --- the table ----------------------------------------------------------------------------

def fmt_ms(seconds):
    return "n/a" if seconds is None else f"{seconds * 1000:.2f}"


def fmt_spread_ms(values):
    m, q = median(values), quartiles(values)
    if m is None:
        return "n/a"
    return f"{m * 1000:.2f} ms" + (f" ({q[0] * 1000:.2f}–{q[1] * 1000:.2f})" if q else "")


def fmt_cpu_ms(values):
    m, q = median(values), quartiles(values)
    if m is None:
        return "n/a"
    return f"{m / 1e6:.2f} ms" + (f" ({q[0] / 1e6:.2f}–{q[1] / 1e6:.2f})" if q else "")


def fmt_mb(values):
    m = median(values)
    return "n/a" if m is None else f"{m / 1024:.1f} MB"


def fmt_count(n):
    if n is None:
        return "n/a"
    for unit, size in (("G", 1e9), ("M", 1e6), ("k", 1e3)):
        if abs(n) >= size:
            return f"{n / size:.{1 if abs(n) < 10 * size else 0}f}{unit}"
    return f"{n:.0f}"


def bytes_cell(results):
    """Bytes written / shortest = ratio: the median bytes, the shortest's range
    over the keys, and the median of each key's ratio."""
    if not results:
        return "n/a"
    sent = median([r[0] for r in results])
    limits = [r[1] for r in results if r[1]]
    ratios = [r[0] / r[1] for r in results if r[1]]
    lo, hi = (min(limits), max(limits)) if limits else (None, None)
    shortest = "n/a" if lo is None else (f"{lo}" if lo == hi else f"{lo}–{hi}")
    return f"{sent:.0f} / {shortest} = {median(ratios):.2f}" if ratios else f"{sent:.0f} / n/a"


def replay_total(keys):
    runs = [r for results in keys.values() for rs in results.values() for r in rs]
    return sum(1 for r in runs if r[2]), len(runs)


def table_rows(names, starts, keys, idle, idle_s, syscalls, instr, growth, extra):
    rows = []

    def row(label, cells, target=""):
        rows.append([label] + [cells.get(n, "—") for n in names] + [target])

    row("start to the first usable screen, own time, median (quartiles)",
        {n: fmt_spread_ms(starts[n]["start"]) for n in starts}, "≤ abook")
    row("  CPU to get there (schedstat)", {n: fmt_cpu_ms(starts[n]["start_cpu"]) for n in starts})
    row("  resident memory then (VmRSS)", {n: fmt_mb(starts[n]["rss"]) for n in starts})
    row("bytes per main-view cursor key / shortest = ratio",
        {n: bytes_cell(keys[n].get("main")) for n in keys}, "≤ 1.15, below each peer")
    row("  which key", {n: extra[n] for n in names})
    for kind, label in (("day", "day list Down/Up"), ("note", "Note Pad, one typed character"),
                        ("plus", "calculator entry ending in \"+\" (tape line)"), ("digit", "calculator digit")):
        row(f"  kelm {label}", {"kelm": bytes_cell(keys.get("kelm", {}).get(kind))}, "≤ 1.15")
    row("key to its last byte, main-view cursor, median",
        {n: fmt_ms(median([r[3] for r in keys[n].get("main", [])])) + " ms" for n in keys})
    row("CPU per main-view cursor key (schedstat), median",
        {n: f"{median([r[4] for r in keys[n].get('main', [])]) / 1e6:.3f} ms" for n in keys if keys[n].get("main")})
    row("system calls per cursor key (strace), median",
        {n: f"{v[0]} ({v[1]})" if v else "n/a" for n, v in syscalls.items()}, "≤ 4")
    row("instructions per cursor key (callgrind)", {n: fmt_count(v) for n, v in instr.items()}, "≤ 43k (130k / 3)")
    span = "a minute" if idle_s == 60 else f"{idle_s:g} s"
    for name, label in (("kelm", f"idle for {span}, clock included: bytes / shortest, CPU"),
                        ("kelm40", "  kelm at 40 columns")):
        cells = {n: idle_cell(idle.get(n)) for n in names if n != "kelm"} if name == "kelm" else {}
        cells["kelm"] = idle_cell(idle.get(name))
        row(label, cells, "only the clock's cells")
    for label, sizes, cell in growth:
        row(f"growth: {label}, instructions at {sizes}", {"kelm": cell}, "exponent ≤ 1")
    return rows


def idle_cell(figures):
    if not figures:
        return "n/a"
    cpu, sent, shortest = figures
    return f"{sent} / {shortest} B, {cpu / 1e6:.3f} ms"


def print_table(rows, names, out):
    header = ["measure"] + names + ["target for kelm"]
    widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]

    def emit(r):
        out.write("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |\n")
    emit(header)
    out.write("|" + "|".join("-" * (w + 2) for w in widths) + "|\n")
    for r in rows:
        emit(r)


# --- growth with the data -------------------------------------------------------------------

def exponent(sizes, costs):
    """k of cost = a + b * size ** k through the three sizes, found by bisection.
    The part a that does not grow with the data (drawing the window, a message
    that shows at any size) is left free, so it counts neither way; 1 is linear.
    A string where k lies outside 0.01 to 4, None where the cost falls."""
    (n1, n2, n3), (c1, c2, c3) = sizes, costs
    if c2 <= c1 or c3 <= c2:
        return None
    want = (c3 - c2) / (c2 - c1)

    def ratio(k):
        return (n3 ** k - n2 ** k) / (n2 ** k - n1 ** k)

    lo, hi = 0.01, 4.0
    if want < ratio(lo):
        return "< 0.01"
    if want > ratio(hi):
        return "> 4"
    for _ in range(60):
        mid = (lo + hi) / 2
        lo, hi = (mid, hi) if ratio(mid) < want else (lo, mid)
    return (lo + hi) / 2


def growth_operations(kelm):
    """(label, unit, reach, keys, [(size, files)]); a size of 0 is the empty file."""
    month = df.month_file_name(YEAR, MONTH)
    report = [KEY["f8"], b"X", b"X", b"X", b"X", b"\r", b"\r"]
    fractions = (0.25, 0.5, 1.0)
    # The notepad up to the room it has before it says it is almost full: that
    # message is drawn once, whatever the size, and is no cost of the data.
    roomy = df.NOTEPAD_CAPACITY // 8 + 64
    notepads = [(df.full_notepad(spare=roomy, fraction=f)[1], {"NOTES.NP": df.full_notepad(spare=roomy, fraction=f)[0]})
                for f in fractions]
    cards = [(df.full_card_store(fraction=f)[1], {"ROLODISK.MRT": df.full_card_store(fraction=f)[0]}) for f in fractions]
    tapes = [(int(df.TAPE_KEPT * f), {"CALC.MRT": df.tape(int(df.TAPE_KEPT * f))}) for f in fractions]
    return [
        ("month book sorted and printed (report)", "records", lambda p: kelm.to_main_view(p) and keys_in(p, report),
         [b"Y"], [(0, {})] + [(n, {month: df.full_month(YEAR, MONTH, 31, n, today=DAY)}) for n in (100, 200, 300)]),
        ("perpetual items expanded into the month", "daily items",
         lambda p: kelm.to_main_view(p) and Kelm.open(p, b"\x1b", "Select Month"), [b"\r"],
         [(0, {})] + [(n, {"PERPETS.MRT": df.daily_perpetuals(YEAR, MONTH, 27, n)}) for n in (12, 25, 50)]),
        ("notepad End key", "lines", kelm.to_notepad, [KEY["end"]], [(0, {})] + notepads),
        ("notepad character typed at the top", "lines", kelm.to_notepad, [b"x"], [(0, {})] + notepads),
        ("card store searched for a missing letter", "cards", kelm.to_cards, [b"Z"], [(0, {})] + cards),
        ("calculator entry added to the tape", "tape bytes", lambda p: kelm.to_calculator(p) and keys_in(p, [b"1", b"2"]),
         [b"+"], [(0, {})] + tapes),
    ]


def keys_in(p, keys):
    for k in keys:
        p.key(k)
        p.wait_idle()
    return True


def growth_figure(sizes, costs):
    """The exponent, or "flat" where the cost grows by under 5 % from the
    smallest size to the largest."""
    if None in costs:
        return "n/a"
    if costs[-1] - costs[0] < 0.05 * costs[-1]:
        return "flat"
    k = exponent(sizes, costs)
    if k is None:
        return "n/a"
    return k if isinstance(k, str) else f"{k:.2f}"


def growth_cells(results, operations):
    """Rows of (label, sizes, "exponent (instructions at each size)") from the measured costs."""
    cells = []
    for label, unit, _, _, sizes in operations:
        costs = [results.get((label, s)) for s, _ in sizes]
        empty, full = costs[0], costs[1:]
        ns = [s for s, _ in sizes[1:]]
        shown = " / ".join(fmt_count(c) for c in full)
        cells.append((label, "/".join(str(n) for n in ns) + " " + unit,
                      f"{growth_figure(ns, full)} ({shown}; empty {fmt_count(empty)})"))
    return cells


# --- main -----------------------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kelm", required=True, help="the organiser's executable")
    ap.add_argument("--quick", action="store_true", help="few starts and keys, a short idle wait, no growth")
    ap.add_argument("--starts", type=int, help="starts of each program after the warm-up (21)")
    ap.add_argument("--keys", type=int, help="keys per bytes figure (16)")
    ap.add_argument("--idle", type=float, help="seconds of the idle wait (60)")
    ap.add_argument("--jobs", type=int, default=4, help="programs under strace or valgrind at once (4)")
    ap.add_argument("--no-growth", action="store_true", help="skip the growth of the operations with their data")
    args = ap.parse_args()
    starts = args.starts or (5 if args.quick else 21)
    nkeys = args.keys or (4 if args.quick else 16)
    idle_s = args.idle or (10.0 if args.quick else 60.0)
    began = time.perf_counter()

    kelm = Kelm(args.kelm)
    peers = [p for p in (Calcurse(), Abook()) if shutil.which(p.name)]
    programs = [kelm] + peers
    names = [p.name for p in programs]

    print("start-up, rotated rounds ...", file=sys.stderr)
    starts_fig = start_rounds(programs, starts)
    print("bytes per key ...", file=sys.stderr)
    keys = {"kelm": kelm_keys(kelm, nkeys)}
    for prog in peers:
        keys[prog.name] = peer_keys(prog, nkeys)

    print("idle, system calls, instructions, growth ...", file=sys.stderr)
    operations = [] if (args.quick or args.no_growth) else growth_operations(kelm)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        idle_job = pool.submit(idle_minute, kelm, peers, idle_s)
        syscall_jobs = {p.name: pool.submit(counters.syscalls_per_key, p, launch, finish, 2 if args.quick else 8)
                        for p in programs}
        instr_jobs = {p.name: pool.submit(counters.instructions_per_key, p, launch, finish, 3 if args.quick else 8)
                      for p in programs}
        growth_jobs = {(label, size): pool.submit(counters.operation_instructions, kelm, launch, finish,
                                                  reach, op_keys, files)
                       for label, _, reach, op_keys, sizes in operations for size, files in sizes}
        idle = idle_job.result()
        syscalls = {n: j.result() for n, j in syscall_jobs.items()}
        instr = {n: j.result() for n, j in instr_jobs.items()}
        growth = growth_cells({k: j.result() for k, j in growth_jobs.items()}, operations)

    extra = {p.name: p.main_view for p in programs}
    rows = table_rows(names, starts_fig, keys, idle, idle_s, syscalls, instr, growth, extra)
    ok, total = replay_total(keys)
    elapsed = time.perf_counter() - began
    print(f"Run on {datetime.date.today().isoformat()} ({'quick, ' if args.quick else ''}{elapsed:.0f} s; "
          f"{starts} starts each after a warm-up, {nkeys} keys per figure; "
          f"shortest updates replayed: {ok} of {total} matched):\n")
    print_table(rows, names, sys.stdout)
    print("import, kelm and khal ...", file=sys.stderr)
    print("\n| measure | kelm | khal | target for kelm |\n|---|---|---|---|")
    for row in import_bench.measure(args.kelm, args.quick):
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
