# SPDX-License-Identifier: MIT
"""Data files for the benchmark, written byte for byte in the organiser's
formats: month files, the perpetual file, notepads, the card store and the
display settings."""

import random
import struct

NOTEPAD_CAPACITY = 21500                  # the notepad buffer
CARD_CAPACITY = NOTEPAD_CAPACITY * 2 // 3  # the card store
READABLE_CONFIG = [0x1F, 0x40, 0x0E, 80, 1, 0, 0, 0x07, 0x1F, 0x2F, 0x3F, 0x5F, 0]

BUSINESS, TAXABLE, APPOINTMENT = 1, 2, 4
ACTIVE, PERPETUAL = 0, 1
DAILY = 0x200

MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]


def packed_date(year, month, day):
    return ((year - 1983) << 9) | (month << 5) | day


def bcd_amount(cents):
    digits = f"{cents % 10**12:012d}"
    return bytes(int(digits[i]) << 4 | int(digits[i + 1]) for i in range(0, 12, 2))


def record(date, flags, time, cents, text, start=0, status=ACTIVE):
    desc = text.encode("ascii")[:27].ljust(28, b"\0")
    return struct.pack("<HBH6s28sHB", date, flags, time, bcd_amount(cents), desc, start, status)


def record_table(records):
    """Records, the end marker of 42 zero bytes and one further zero byte."""
    return b"".join(records) + bytes(42) + b"\0"


def month_file_name(year, month):
    return f"{MONTHS[month - 1]}{year % 100:02d}.MON"


def config(columns=80):
    words = list(READABLE_CONFIG)
    words[3] = columns
    return struct.pack("<13H", *words)


def full_month(year, month, days, count=300, seed=1, today=None):
    """count appointments spread over the month, newest first, so that sorting
    them by date and time has every record to move. Those of today are untimed:
    the alarm would ring before a timed one and take the next key."""
    rng = random.Random(seed)
    items = []
    for i in range(count):
        day = 1 + i * days // count
        time = 800 + (i % 10) * 100 + rng.randrange(0, 60, 15)
        if day == today:
            time = 0
        flags = APPOINTMENT | (BUSINESS if i % 2 else 0) | (TAXABLE if i % 3 == 0 else 0)
        items.append((packed_date(year, month, day), time, flags, 1000 + rng.randrange(100000), f"Meeting number {i:03d}"))
    items.sort(key=lambda r: (r[0], r[1]), reverse=True)
    return record_table([record(d, f, t, c, text) for d, t, f, c, text in items])


def day_items(year, month, day, count=12):
    """Untimed appointments of one day (untimed, so that no alarm goes off)."""
    date = packed_date(year, month, day)
    return record_table([record(date, APPOINTMENT, 0, 500 * (i + 1), f"Item {i:02d} of the day") for i in range(count)])


def daily_perpetuals(year, month, first_day, count=50):
    """count Daily items starting on first_day: (days - first_day + 1) x count instances."""
    start = packed_date(year, month, first_day)
    return record_table([record(DAILY, APPOINTMENT, 0, 100 * i, f"Daily item {i:02d}", start, PERPETUAL)
                         for i in range(count)])


def full_notepad(capacity=NOTEPAD_CAPACITY, spare=500, fraction=1.0):
    """Lines of 40 characters filling `fraction` of the capacity less `spare`
    bytes, the end string and the two bytes that follow it. The lines differ
    only in their numbers, so that the last window of text, which the End key
    shows, costs the same to draw at every size."""
    words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu".split()
    lines, used, i = [], 1, 0
    while used + 41 <= (capacity - spare) * fraction:
        line = ""
        while True:
            w = words[len(line) % len(words)]
            if len(line) + len(w) + 1 > 40:
                break
            line += w + " "
        line = f"{i:04d} {line}"[:40].ljust(40, ".")
        lines.append(line.encode("ascii") + b"\0")
        used += 41
        i += 1
    return b"".join(lines) + b"\0" + b"\0\0", len(lines)


def full_card_store(capacity=CARD_CAPACITY, spare=400, seed=2, fraction=1.0):
    """Cards in ascending order with names from A to Y (none with Z, so that a
    search for Z walks the whole store), filling `fraction` of the capacity
    less `spare` bytes. The first card, which the window shows, is the same
    at every size."""
    rng = random.Random(seed)
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXY"
    syllables = ["an", "ber", "cor", "dal", "en", "fis", "gor", "han", "ing", "jo", "kel", "lin", "mor", "ne"]
    first = b"Aaberg, A.\n1 Main Street\nTown of Ash\n(100) 100-1000\nFriend of the family"
    cards, used = [first], len(first) + 2
    while True:
        name = rng.choice(letters) + "".join(rng.choice(syllables) for _ in range(3)) + ", " + rng.choice(letters) + "."
        fields = [name[:25], f"{rng.randrange(1, 999)} {rng.choice(syllables).title()} Street",
                  f"Town of {rng.choice(syllables).title()}{rng.choice(syllables)}",
                  f"({rng.randrange(100, 999)}) {rng.randrange(100, 999)}-{rng.randrange(1000, 9999)}",
                  "Friend of the family", ""]
        text = "\n".join(f.rstrip() for f in fields).encode("ascii")
        if used + len(text) + 1 > (capacity - spare) * fraction:
            break
        cards.append(text)
        used += len(text) + 1
    cards.sort(key=lambda t: [b - 256 if b > 127 else b for b in t] + [0])
    return b"".join(t + b"\0" for t in cards) + b"\0" + b"\0\0", len(cards)


TAPE_KEPT = 976  # the most a tape holds before a line is added


def tape(used):
    """A calculator tape of entry lines, newest first, using up to `used`
    bytes; the end mark and the byte after it."""
    lines, size, i = [], 0, 0
    while True:
        line = f"{100 + i * 7}+".encode("ascii") + b"\0"
        if size + len(line) > used:
            break
        lines.append(line)
        size += len(line)
        i += 1
    return b"".join(lines) + bytes([26, 0])
