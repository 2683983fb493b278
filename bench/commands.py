# SPDX-License-Identifier: MIT
"""Times kelm next and kelm search over a large book beside calcurse -n and
khal search over the same items, each in a throw-away home, and prints one
table.

The book: two years of full months around today (24 month files, each with
its perpetual instances filled to 300 items), 50 perpetual items, 20 full
notepads and a card store as full as the organiser's holds. calcurse and khal
get the same appointments: kelm exports them (an iCalendar file that calcurse
imports, a vdir that khal reads), so nothing is written twice by hand."""

import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datafiles as df  # noqa: E402

WEEKLY, MONTHLY, ANNUAL = 0x400, 0x600, 0xA00
WORDS = ["Review", "Call", "Lunch", "Planning", "Report", "Budget", "Standup", "Visit", "Training", "Interview"]


def month_steps(today, first, count):
    year, month = today.year, today.month + first
    while month < 1:
        month, year = month + 12, year - 1
    for _ in range(count):
        yield year, month
        month += 1
        if month > 12:
            month, year = 1, year + 1


def month_length(year, month):
    return (datetime.date(year + month // 12, month % 12 + 1, 1) - datetime.timedelta(days=1)).day


def perpetual_items():
    """50 appointments: 10 weekly, 20 monthly, 20 annual (about 65 instances a month)."""
    start = df.packed_date(1990, 1, 1)
    items = []
    for i in range(10):
        items.append(df.record(WEEKLY | (2 + i % 5), df.APPOINTMENT, 900 + i * 30, 0, f"Weekly {WORDS[i]}", start,
                               df.PERPETUAL))
    for i in range(20):
        items.append(df.record(MONTHLY | (1 + i), df.APPOINTMENT, 1300 + i % 4 * 100, 0, f"Monthly {WORDS[i % 10]} {i}",
                               start, df.PERPETUAL))
    for i in range(20):
        items.append(df.record(ANNUAL | ((1 + i % 12) << 5) | (1 + i), df.APPOINTMENT, 1000, 0, f"Birthday {i:02d}",
                               start, df.PERPETUAL))
    items.sort(key=lambda r: (int.from_bytes(r[0:2], "little"), int.from_bytes(r[3:5], "little")))
    return df.record_table(items)


def month_records(year, month, count):
    """count timed appointments over the month; one in fifty is at the dentist."""
    days = month_length(year, month)
    records = []
    for i in range(count):
        day = 1 + i * days // count
        text = "Dentist Dr Keller" if i % 50 == 7 else f"{WORDS[i % 10]} number {i:03d}"
        records.append(df.record(df.packed_date(year, month, day), df.APPOINTMENT, 800 + (i % 10) * 100 + i % 4 * 15,
                                 1000 + i, text))
    return df.record_table(records)


def card_store():
    """Cards of a name and a number, as many as the organiser's card store
    holds (it keeps 300 bytes free): some 580 of them, short of a thousand."""
    cards, used = [], 1 + 2 + 300
    while True:
        text = f"Name {len(cards):04d}, A.\n555-{len(cards):04d}\n\n\n\n".encode("ascii")
        if used + len(text) + 1 > df.CARD_CAPACITY:
            break
        cards.append(text)
        used += len(text) + 1
    return b"".join(t + b"\0" for t in cards) + b"\0" + b"\0\0", len(cards)


def write_book(folder):
    """The organiser's files; returns how many appointments the months hold."""
    today = datetime.date.today()
    df_write = lambda name, data: open(os.path.join(folder, name), "wb").write(data)  # noqa: E731
    df_write("PERPETS.MRT", perpetual_items())
    total = 0
    for year, month in month_steps(today, -12, 24):
        # Room left for the month's perpetual instances, so that it holds 300 in all.
        instances = sum(1 for d in range(1, month_length(year, month) + 1)
                        if datetime.date(year, month, d).isoweekday() % 7 + 1 in range(2, 7)) * 2 + 20 + \
            sum(1 for i in range(20) if 1 + i % 12 == month)
        count = 300 - instances
        df_write(df.month_file_name(year, month), month_records(year, month, count))
        total += count
    notepad, _ = df.full_notepad()
    for i in range(20):
        df_write("NOTES.NP" if i == 0 else f"PAD{i:02d}.NP", notepad)
    cards, card_count = card_store()
    df_write("ROLODISK.MRT", cards)
    return total, card_count


def env_for(home):
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "TZ": os.environ.get("TZ", "UTC")}


def prepare_peers(kelm, data, home):
    env = env_for(home)
    vdir = os.path.join(home, "vdir")
    subprocess.run([kelm, "-D", data, "export", "--vdir", vdir], check=True, env=env, stdout=subprocess.DEVNULL)
    ics = os.path.join(home, "book.ics")
    subprocess.run([kelm, "-D", data, "export", "--ics", ics], check=True, env=env)
    calcurse_dir = os.path.join(home, "calcurse")
    os.makedirs(calcurse_dir)
    subprocess.run(["calcurse", "-D", calcurse_dir, "-i", ics], check=True, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    config = os.path.join(home, ".config/khal/config")
    os.makedirs(os.path.dirname(config))
    with open(config, "w") as f:
        f.write(f"[calendars]\n[[kelm]]\npath = {vdir}/calendar\n\n[locale]\ntimeformat = %H:%M\n"
                "dateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                "longdatetimeformat = %Y-%m-%d %H:%M\n")
    with open(os.path.join(calcurse_dir, "apts")) as f:
        calcurse_items = sum(1 for _ in f)
    return env, calcurse_dir, calcurse_items, len(os.listdir(os.path.join(vdir, "calendar")))


def run_once(words, env):
    """Wall and CPU seconds of one run, its exit status and its output's size."""
    start = time.perf_counter()
    p = subprocess.Popen(words, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, p.returncode, out


def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def ms(seconds):
    return f"{seconds * 1000:.2f} ms"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kelm", required=True, help="the kelm program")
    ap.add_argument("--runs", type=int, default=21, help="runs of each command after two warm-ups (21)")
    ap.add_argument("--out", help="also write the table to this file")
    a = ap.parse_args()
    kelm = os.path.abspath(a.kelm)
    started = time.time()
    home = tempfile.mkdtemp(prefix="kelm-bench-commands-")
    try:
        data = os.path.join(home, "kelm")
        os.makedirs(data)
        appointments, cards = write_book(data)
        env, calcurse_dir, calcurse_items, khal_items = prepare_peers(kelm, data, home)
        commands = [
            ("kelm next", [kelm, "-D", data, "next"]),
            ("calcurse -n", ["calcurse", "-D", calcurse_dir, "-n"]),
            ("kelm search dentist", [kelm, "-D", data, "search", "dentist"]),
            ("kelm search --book dentist", [kelm, "-D", data, "search", "--book", "dentist"]),
            ("khal search dentist", ["khal", "search", "dentist"]),
        ]
        results = {name: [] for name, _ in commands}
        for round_number in range(a.runs + 2):
            for name, words in commands:
                wall, cpu, status, out = run_once(words, env)
                if status not in (0, 1):
                    raise SystemExit(f"{name} failed with status {status}")
                if round_number >= 2:
                    results[name].append((wall, cpu, len(out.splitlines())))
        lines = [f"Run on {datetime.date.today()} ({time.time() - started:.0f} s; {a.runs} runs of each after two "
                 f"warm-ups, in turn): {appointments} appointments in 24 months and 50 perpetual items; 20 notepads, "
                 f"{cards} cards for kelm; calcurse imported {calcurse_items} items, khal read {khal_items} files.",
                 "",
                 "| command                      | wall, median (quartiles)      | CPU, median | lines out |",
                 "|------------------------------|-------------------------------|-------------|-----------|"]
        for name, _ in commands:
            walls = [r[0] for r in results[name]]
            cpus = [r[1] for r in results[name]]
            low, high = quartiles(walls)
            lines.append(f"| {name:<28} | {ms(statistics.median(walls)) + f' ({low * 1000:.2f}–{high * 1000:.2f})':<29} "
                         f"| {ms(statistics.median(cpus)):<11} | {results[name][-1][2]:<9} |")
        text = "\n".join(lines) + "\n"
        print(text, end="")
        if a.out:
            with open(a.out, "w") as f:
                f.write(text)
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
