# SPDX-License-Identifier: MIT
"""The shortest screen update: replayed into libvterm it gives the screen
wanted, and on small screens it is as short as the cheapest plan by hand."""

import random
import sys
import os
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import limit  # noqa: E402
from pty_driver import Screen  # noqa: E402

ROWS, COLS = 6, 20
TERM = limit.Terminal("xterm-256color", ROWS, COLS)


def screen(data):
    s = Screen(ROWS, COLS)
    s.feed(data)
    return s


def update(before, after, any_pen=False):
    """(bytes of the shortest update, whether its replay shows `after`); with
    any_pen the pen before is free and the replay starts from the one chosen."""
    a, b = screen(before), screen(after)
    plan, pen = limit.shortest_update(TERM, a.cells(), b.cells(), a.cursor(), b.cursor(), None if any_pen else a.pen())
    a.feed(TERM.pen_change(a.pen(), pen) + plan)
    ok = limit.same_screen(a.cells(), b.cells()) and a.cursor() == b.cursor()
    return plan, ok


class ShortestUpdate(unittest.TestCase):
    CASES = [
        # (what, before, after, expected length)
        ("nothing changes, cursor stays", b"abc", b"abc", 0),
        ("a move over cells writes them", b"abc\x1b[1;1H", b"abc", 3),
        ("writing through beats a move", b"abcdef\r", b"abXdef\x1b[1;4H", 3),
        ("a far cell takes an address", b"abc\r", b"abc\x1b[5;11HX", len(b"\x1b[5;11H") + 1),
        ("line feed down a row", b"abc\x1b[1;2H", b"abc\x1b[2;2HX", 2),
        ("one combined colour sequence", b"ab\r", b"\x1b[31;44mab\x1b[m\r", len(b"\x1b[31;44mab") + 1),
        ("the pen already right is kept", b"\x1b[31mab\r", b"\x1b[31mcd\r", 3),
        ("erase in line clears a tail", b"abcdefghijklmnop\r", b"\x1b[K", 3),
        ("erase characters in a row", b"aaaaaaaaaaaaaaaaaaa\r", b"aaaaaaaaaaaaaaaaaaa\x1b[1;3H\x1b[12X\r",
         len(b"aa\x1b[12X\r")),
        ("backspace to the left", b"abcd", b"abXd\x1b[1;4H", 3),  # \b\bX
        ("the row below the cursor first", b"\x1b[6;1H", b"\x1b[1;1HB\x1b[6;1HA\x1b[1;2H", len(b"A\x1b[HB")),
        ("lines through the line-drawing set", b"\r", b"\x1b(0qqqqqqqqqq\x1b(B\r", len(b"\x1b(0qqqqqqqqqq\r")),
    ]

    def test_cases(self):
        for what, before, after, expected in self.CASES:
            with self.subTest(what):
                plan, ok = update(before, after)
                self.assertTrue(ok, plan)
                self.assertEqual(len(plan), expected, plan)

    def test_a_free_pen_starts_with_the_first_colour_wanted(self):
        plan, ok = update(b"ab\r", b"\x1b[31;44mXb\x1b[32mY\x1b[m\r", any_pen=True)
        self.assertTrue(ok, plan)
        self.assertEqual(plan, b"Xb\x1b[32mY\r")

    def test_random_screens_replay_exactly(self):
        rng = random.Random(7)
        pens = [b"\x1b[m", b"\x1b[1m", b"\x1b[7m", b"\x1b[4m", b"\x1b[31m", b"\x1b[44m", b"\x1b[38;5;200;48;5;17m"]

        def scribble():
            out = bytearray()
            for _ in range(rng.randrange(1, 12)):
                out += b"\x1b[%d;%dH" % (rng.randrange(1, ROWS + 1), rng.randrange(1, COLS + 1))
                out += rng.choice(pens) + rng.choice([b"x", b"hello", b"  ", "\u2502\u2500".encode(), b"\x1b[K"])
            return bytes(out)

        for i in range(40):
            base = scribble()
            with self.subTest(i=i):
                plan, ok = update(base, base + scribble(), any_pen=i % 2 == 1)
                self.assertTrue(ok, plan)


if __name__ == "__main__":
    unittest.main()
