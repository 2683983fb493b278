#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Imports each calendar fixture with kelm and compares the day lists it then
shows with the occurrences an independent reader finds in the same file:
python3-icalendar for the text, dateutil for the rules (rrule) and the
VTIMEZONE blocks (tzical), in the same local zone. Every item kelm skips
must be named, and be one the table below expects to be skipped.

usage: independent_reader.py KELM FIXTURES_DIR
"""

import collections
import datetime
import io
import os
import re
import subprocess
import sys
import tempfile

import icalendar
from dateutil import rrule, tz

# fixture: (the reader's zone, first day shown, days shown, the summaries kelm must skip)
FIXTURES = {
    "service-export.ics": ("Europe/London", datetime.date(2024, 1, 1), 550, {"Month start", "First Wednesday", "Called off"}),
    "desktop-client.ics": ("Europe/Berlin", datetime.date(2024, 1, 1), 550, {"Every other Tuesday"}),
    "phone-export.ics": ("America/New_York", datetime.date(2024, 1, 1), 550, set()),
}

MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]


def raw(prop):
    return prop.to_ical().decode()


def zones_of(calendar):
    """The calendar's own VTIMEZONE blocks, read by dateutil."""
    zones = {}
    for component in calendar.walk("VTIMEZONE"):
        text = component.to_ical().decode()
        # dateutil reads only the standard properties of a VTIMEZONE.
        text = "".join(line for line in text.splitlines(True) if not line.startswith("X-"))
        parsed = tz.tzical(io.StringIO(text))
        for key in parsed.keys():
            zones[key] = parsed.get(key)
    return zones


class Reader:
    def __init__(self, calendar, local):
        self.zones = zones_of(calendar)
        self.local = local

    def zone(self, prop):
        name = prop.params.get("TZID")
        if name is None:
            return None
        name = str(name).strip('"')
        if name in self.zones:
            return self.zones[name]
        found = tz.gettz(name)
        if found is None:
            raise SystemExit("the reader has no zone " + name)
        return found

    def values(self, prop):
        """Every value of a DATE or DATE-TIME property: (datetime or date, is_date)."""
        zone = self.zone(prop)
        out = []
        for text in raw(prop).split(","):
            if len(text) == 8:
                out.append((datetime.date(int(text[:4]), int(text[4:6]), int(text[6:8])), True))
                continue
            when = datetime.datetime(int(text[:4]), int(text[4:6]), int(text[6:8]), int(text[9:11]),
                                     int(text[11:13]), int(text[13:15]))
            if text.endswith("Z"):
                when = when.replace(tzinfo=tz.UTC)
            elif zone is not None:
                when = when.replace(tzinfo=zone)
            out.append((when, False))
        return out

    def props(self, component, name):
        found = component.get(name)
        if found is None:
            return []
        return found if isinstance(found, list) else [found]

    def local_of(self, when):
        """Date and hhmm as kelm keeps them; a time in a gap moves to the first valid one."""
        if isinstance(when, datetime.date) and not isinstance(when, datetime.datetime):
            return when, 0
        if when.tzinfo is None:
            return when.date(), when.hour * 100 + when.minute
        while not tz.datetime_exists(when):
            when = (when + datetime.timedelta(minutes=1)).replace(tzinfo=when.tzinfo)
        moved = when.astimezone(self.local)
        return moved.date(), moved.hour * 100 + moved.minute

    def days(self, component, start, is_date):
        """How many days one occurrence covers."""
        seconds = 0
        if "DTEND" in component:
            end, _ = self.values(component["DTEND"])[0]
            if isinstance(end, datetime.datetime) and end.tzinfo is None and isinstance(start, datetime.datetime):
                end = end.replace(tzinfo=start.tzinfo)
            seconds = (end - start).total_seconds()
        elif "DURATION" in component:
            seconds = component["DURATION"].dt.total_seconds()
        if is_date:
            return max(1, int((seconds + 86399) // 86400))
        if seconds < 86400:
            return 1
        last = start + datetime.timedelta(seconds=seconds - 1)
        return (last.date() - start.date()).days + 1

    def occurrence(self, component, start, is_date, summary):
        date, time = self.local_of(start)
        out = [(date, time, summary)]
        for extra in range(1, self.days(component, start, is_date)):
            out.append((date + datetime.timedelta(days=extra), 0, summary))
        return out

    def expand(self, component, first, last):
        """Occurrences of a series or single item between first and last, as (date, hhmm, summary)."""
        summary = str(component.get("SUMMARY", ""))
        start, is_date = self.values(component["DTSTART"])[0]
        starts = [start]
        if "RRULE" in component:
            dtstart = start if not is_date else datetime.datetime(start.year, start.month, start.day)
            rule = rrule.rrulestr(raw(component["RRULE"]), dtstart=dtstart, ignoretz=False)
            until = datetime.datetime(last.year, last.month, last.day, 23, 59)
            if dtstart.tzinfo is not None:
                until = until.replace(tzinfo=dtstart.tzinfo)
            starts = [s if not is_date else s.date() for s in rule.between(dtstart, until, inc=True)]
        for prop in self.props(component, "RDATE"):
            starts += [value for value, _ in self.values(prop)]
        excluded = []
        for prop in self.props(component, "EXDATE"):
            excluded += [value for value, _ in self.values(prop)]
        starts = [s for s in starts if s not in excluded]
        return [o for s in starts for o in self.occurrence(component, s, is_date, summary)]


def expected(path, local, first, last, skipped):
    # The reader refuses a whole file for one malformed alarm; alarms hold no dates of the book.
    text = re.sub(rb"BEGIN:VALARM.*?END:VALARM\r?\n", b"", open(path, "rb").read(), flags=re.S)
    calendar = icalendar.Calendar.from_ical(text)
    reader = Reader(calendar, local)
    events = list(calendar.walk("VEVENT"))
    overrides = collections.defaultdict(list)
    for event in events:
        if "RECURRENCE-ID" in event:
            overrides[str(event["UID"])].append(event)
    out = collections.Counter()
    for event in events:
        if "RECURRENCE-ID" in event or str(event.get("SUMMARY", "")) in skipped:
            continue
        if str(event.get("STATUS", "")) == "CANCELLED":
            continue
        occurrences = reader.expand(event, first, last)
        for changed in overrides[str(event["UID"])]:
            was, _ = reader.values(changed["RECURRENCE-ID"])[0]
            was_date, was_time = reader.local_of(was)
            occurrences = [o for o in occurrences if (o[0], o[1]) != (was_date, was_time)]
            if str(changed.get("STATUS", "")) != "CANCELLED":
                occurrences += reader.expand(changed, first, last)
        for date, time, summary in occurrences:
            if first <= date <= last:
                out[(date, time, summary)] += 1
    return out


def shown_by_kelm(agenda):
    """The items of kelm's day lists: (date, hhmm, description). Each day is its
    title, the column headings when it has items, then two lines an item."""
    out = collections.Counter()
    for block in agenda.split("\n\n"):
        lines = block.strip("\n").split("\n")
        title = re.match(r"^\w+, (\w+) (\d+), (\d{4})$", lines[0])
        if not title:
            continue
        day = datetime.date(int(title.group(3)), MONTHS.index(title.group(1)) + 1, int(title.group(2)))
        for at in range(2, len(lines) - 1, 2):
            clock = re.match(r"^\s*(\d{1,2}):(\d\d)([AP])", lines[at])
            time = 0
            if clock:
                hour = int(clock.group(1)) % 12 + (12 if clock.group(3) == "P" else 0)
                time = hour * 100 + int(clock.group(2))
            out[(day, time, lines[at + 1].strip())] += 1
    return out


def check(kelm, path, zone, first, days, skipped):
    env = dict(os.environ, TZ=zone, HOME=tempfile.gettempdir())
    env.pop("XDG_DATA_HOME", None)
    last = first + datetime.timedelta(days=days - 1)
    with tempfile.TemporaryDirectory() as data:
        imported = subprocess.run([kelm, "-D", data, "import", path], env=env, capture_output=True, text=True)
        if imported.returncode != 0:
            return ["import failed: " + imported.stderr]
        agenda = subprocess.run([kelm, "-D", data, "agenda", "--date", first.strftime("%m/%d/%y"), "--days",
                                 str(days)], env=env, capture_output=True, text=True).stdout
    problems = []
    named = set(re.findall('^kelm: ' + re.escape(path) + r': VEVENT "([^"]*)"[^\n]*: skipped, ', imported.stderr, re.M))
    if named != skipped:
        problems.append("skipped and named: %s, expected: %s\n%s" % (sorted(named), sorted(skipped), imported.stderr))
    want = expected(path, tz.gettz(zone), first, last, skipped)
    have = shown_by_kelm(agenda)
    for item in sorted((want - have).elements()):
        problems.append("the reader has, kelm does not: %s %04d %s" % item)
    for item in sorted((have - want).elements()):
        problems.append("kelm has, the reader does not: %s %04d %s" % item)
    if sum(want.values()) < 20:
        problems.append("too few occurrences compared: %d" % sum(want.values()))
    return problems


def main():
    kelm, folder = sys.argv[1], sys.argv[2]
    failed = 0
    for name, (zone, first, days, skipped) in sorted(FIXTURES.items()):
        problems = check(kelm, os.path.join(folder, name), zone, first, days, skipped)
        print("%s in %s: %s" % (name, zone, "same days and times" if not problems else "DIFFERENT"))
        for p in problems:
            print("  " + p)
        failed += bool(problems)
    print("%d passed, %d failed" % (len(FIXTURES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
