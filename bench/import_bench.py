# SPDX-License-Identifier: MIT
"""The import figure: one calendar of 10,000 events with time zones and rules,
imported by kelm into an empty data folder and by khal into an empty
calendar, each in a throw-away home and configuration, side by side.

    python3 bench/import_bench.py --kelm build-bench/kelm [--quick]

bench.py calls measure() at the end of its run and prints the row.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ZONES = """BEGIN:VTIMEZONE\r
TZID:Europe/Berlin\r
BEGIN:DAYLIGHT\r
TZOFFSETFROM:+0100\r
TZOFFSETTO:+0200\r
TZNAME:CEST\r
DTSTART:19700329T020000\r
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r
END:DAYLIGHT\r
BEGIN:STANDARD\r
TZOFFSETFROM:+0200\r
TZOFFSETTO:+0100\r
TZNAME:CET\r
DTSTART:19701025T030000\r
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r
END:STANDARD\r
END:VTIMEZONE\r
BEGIN:VTIMEZONE\r
TZID:America/New_York\r
BEGIN:DAYLIGHT\r
TZOFFSETFROM:-0500\r
TZOFFSETTO:-0400\r
TZNAME:EDT\r
DTSTART:20070311T020000\r
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r
END:DAYLIGHT\r
BEGIN:STANDARD\r
TZOFFSETFROM:-0400\r
TZOFFSETTO:-0500\r
TZNAME:EST\r
DTSTART:20071104T020000\r
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r
END:STANDARD\r
END:VTIMEZONE\r
"""


def calendar_text(events=10000, seed=1985):
    """A calendar as a calendar service exports one: most events in one of two
    zones, some all-day, some in UTC; 40 weekly or monthly rules without end
    (the book holds 50 perpetual items) and 1,500 series with COUNT or UNTIL.
    The dates spread over eight years, so that no month runs out of room."""
    rnd = random.Random(seed)
    out = ["BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kelm bench//EN\r\nX-WR-CALNAME:Bench\r\nX-WR-CALDESC:\r\n",
           ZONES]
    for i in range(events):
        year, month, day = 2024 + rnd.randrange(8), 1 + rnd.randrange(12), 1 + rnd.randrange(28)
        hour, minute = 7 + rnd.randrange(12), rnd.choice((0, 15, 30, 45))
        zone = rnd.choice(("Europe/Berlin", "America/New_York"))
        when = "%04d%02d%02dT%02d%02d00" % (year, month, day, hour, minute)
        lines = ["BEGIN:VEVENT", "UID:bench-%d@example.com" % i, "DTSTAMP:20240101T000000Z",
                 "SUMMARY:Event %d" % i, "DESCRIPTION:", "LOCATION:", "STATUS:CONFIRMED"]
        kind = i % 20
        if i < 40:
            lines += ["DTSTART;TZID=%s:%s" % (zone, when), "DURATION:PT1H",
                      "RRULE:FREQ=WEEKLY;BYDAY=%s" % rnd.choice(("MO", "TU", "WE", "TH", "FR")) if i % 2 else
                      "RRULE:FREQ=MONTHLY;BYMONTHDAY=%d" % day]
        elif kind < 3:
            lines += ["DTSTART;TZID=%s:%s" % (zone, when), "DURATION:PT1H",
                      "RRULE:FREQ=WEEKLY;COUNT=%d" % (2 + rnd.randrange(5)) if kind < 2 else
                      "RRULE:FREQ=DAILY;UNTIL=%04d%02d%02dT235959Z" % (year, month, min(day + 3, 28))]
        elif kind < 5:
            lines += ["DTSTART;VALUE=DATE:%04d%02d%02d" % (year, month, day)]
        elif kind < 6:
            lines += ["DTSTART:%sZ" % when, "DTEND:%04d%02d%02dT%02d%02d00Z" % (year, month, day, hour + 1, minute)]
        else:
            lines += ["DTSTART;TZID=%s:%s" % (zone, when),
                      "DTEND;TZID=%s:%04d%02d%02dT%02d%02d00" % (zone, year, month, day, hour + 1, minute)]
        lines += ["BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", "TRIGGER:-PT15M", "END:VALARM",
                  "END:VEVENT"]
        out.append("".join(line + "\r\n" for line in lines))
    out.append("END:VCALENDAR\r\n")
    return "".join(out)


KHAL_CONFIG = """[calendars]
[[bench]]
path = {path}
type = calendar
[locale]
local_timezone = Europe/London
default_timezone = Europe/London
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
"""


def time_kelm(kelm, ics, work):
    data = tempfile.mkdtemp(dir=work)
    env = dict(os.environ, TZ="Europe/London", HOME=work)
    env.pop("XDG_DATA_HOME", None)
    began = time.perf_counter()
    done = subprocess.run([kelm, "-D", data, "import", ics], env=env, capture_output=True, text=True)
    took = time.perf_counter() - began
    if done.returncode != 0:
        raise SystemExit("kelm import failed: " + done.stderr[-2000:])
    shutil.rmtree(data)
    return took, done.stdout.strip().splitlines()[-1]


def time_khal(ics, work):
    home = tempfile.mkdtemp(dir=work)
    calendar = os.path.join(home, "calendar")
    os.makedirs(calendar)
    os.makedirs(os.path.join(home, "config", "khal"))
    with open(os.path.join(home, "config", "khal", "config"), "w") as f:
        f.write(KHAL_CONFIG.format(path=calendar))
    env = dict(os.environ, TZ="Europe/London", HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"))
    began = time.perf_counter()
    done = subprocess.run(["khal", "import", "--batch", "-a", "bench", ics], env=env, capture_output=True, text=True)
    took = time.perf_counter() - began
    if done.returncode != 0:
        raise SystemExit("khal import failed: " + done.stderr[-2000:])
    items = len(os.listdir(calendar))
    shutil.rmtree(home)
    return took, items


def measure(kelm, quick=False):
    """Rows of (measure, kelm, khal, target) for the import of 10,000 events."""
    work = tempfile.mkdtemp(prefix="kelm-bench-import-")
    try:
        ics = os.path.join(work, "bench.ics")
        with open(ics, "w", newline="") as f:
            f.write(calendar_text())
        size = os.path.getsize(ics) / 1e6
        runs = 3 if quick else 7
        kelm_times, summary = [], ""
        for _ in range(runs):
            took, summary = time_kelm(kelm, ics, work)
            kelm_times.append(took)
        khal_cell, ratio = "— (khal not installed)", ""
        if shutil.which("khal"):
            khal_times, items = [], 0
            for _ in range(1 if quick else 3):
                took, items = time_khal(ics, work)
                khal_times.append(took)
            khal = statistics.median(khal_times)
            khal_cell = "%.2f s (%d items)" % (khal, items)
            ratio = " = 1/%.0f of khal" % (khal / statistics.median(kelm_times))
        kelm_cell = "%.3f s (%s)%s" % (statistics.median(kelm_times), summary, ratio)
        what = "import of a calendar of 10,000 events, %.1f MB, zones and rules: wall time, median" % size
        return [(what, kelm_cell, khal_cell, "≤ 1/10 of khal")]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kelm", required=True)
    ap.add_argument("--quick", action="store_true")
    args = ap.parse_args()
    for what, kelm, khal, target in measure(args.kelm, args.quick):
        print("| %s | %s | %s | %s |" % (what, kelm, khal, target))


if __name__ == "__main__":
    sys.exit(main())
