# SPDX-License-Identifier: MIT
"""The shortest byte string that turns one terminal screen into another.

A screen is rows of cells (text, pen) as pty_driver.Screen.cells() gives them;
a pen is (bold, underline, italic, blink, reverse, strike, fg, bg). The
operations and their bytes come from the terminal's terminfo entry: cursor
address, column and row address, relative moves, carriage return, line feed,
backspace, writing through cells, one combined colour and attribute sequence,
erase in line and erase characters, and the line-drawing character set. The
changed rows are worked in a few orders; each row is a dynamic programme over
its columns with the state (column, mode, background left by an erase in
line), where a mode is a pen and whether the line-drawing set is selected."""

import curses
import functools
import os
import re

_CAPS = ("cup hpa vpa cuf1 cuf cub1 cub cuu1 cuu cud1 cud cr home el ech setaf setab op "
         "bold smul rmul sitm ritm blink rev smso rmso smxx rmxx smacs rmacs acsc").split()
_SGR = re.compile(rb"\x1b\[([0-9;]*)m\Z")
# Entering a row further left than this before its first change never pays:
# writing through a cell costs at least a byte and a cursor address at most this.
_LEAD = 8


class Unreachable(Exception):
    """A target cell whose pen this terminal's strings cannot produce."""


def sgr_params(seq):
    m = _SGR.match(seq or b"")
    return m.group(1).decode() if m else None


def visible(text, pen):
    """What a cell looks like: the blank of a colour, or the text in its colours and attributes."""
    bold, underline, italic, blink, reverse, strike, fg, bg = pen
    fgc = ("fg",) if fg == ("d",) else fg
    bgc = ("bg",) if bg == ("d",) else bg
    if reverse:
        fgc, bgc = bgc, fgc
    if text == " " and not underline and not strike:
        return (" ", bgc)
    return (text, fgc, bgc, bold, underline, italic, blink, strike)


def plain_pen(bg):
    return (False, 0, False, False, False, False, ("d",), bg)


class Terminal:
    """Byte costs of the operations of one terminal type."""

    def __init__(self, term, rows, cols):
        fd = os.open(os.devnull, os.O_WRONLY)
        try:
            curses.setupterm(term, fd)
        finally:
            os.close(fd)
        self.rows, self.cols = rows, cols
        self.cap = {name: curses.tigetstr(name) for name in _CAPS}
        self._attr_params = self._attribute_params()
        op = (sgr_params(self.cap["op"]) or "").split(";")
        self._default_colours = op if len(op) == 2 else None
        self.acs = self._line_drawing()

    def _line_drawing(self):
        """The characters the line-drawing set shows, each with the byte that
        shows it, read back from the emulator the bytes are checked against."""
        acsc = self.cap.get("acsc") or b""
        if not (self.cap.get("smacs") and self.cap.get("rmacs") and acsc):
            return {}
        from pty_driver import Screen
        glyphs = {}
        for byte in acsc[1::2]:
            s = Screen(1, 2)
            s.feed(self.cap["smacs"] + bytes([byte]) + self.cap["rmacs"])
            text = s.cells()[0][0][0]
            s.close()
            if text != chr(byte) and text not in glyphs:
                glyphs[text] = bytes([byte])
        return glyphs

    def glyph(self, text, line_drawing):
        """The bytes that show text in the given character set, or None."""
        if not line_drawing or text == " ":
            return text.encode()
        return self.acs.get(text)

    def put(self, name, *args):
        s = self.cap.get(name)
        if not s:
            return None
        return curses.tparm(s, *args) if args else s

    def _attribute_params(self):
        """(on, off) parameters of bold, underline, italic, blink, reverse and strike."""
        off_rev = self.cap["rmso"] if self.cap["smso"] == self.cap["rev"] else None
        pairs = (("bold", None), ("smul", "rmul"), ("sitm", "ritm"), ("blink", None), ("rev", off_rev),
                 ("smxx", "rmxx"))
        out = []
        for on, off in pairs:
            off_seq = off if isinstance(off, bytes) or off is None else self.cap.get(off)
            out.append((sgr_params(self.cap.get(on)), sgr_params(off_seq)))
        return out

    # --- colours and attributes -------------------------------------------------
    def _colour_param(self, colour, which):
        if colour == ("d",):
            if not self._default_colours:
                return None
            return self._default_colours[0 if which == "fg" else 1]
        if colour[0] != "i":
            raise Unreachable(colour)
        return sgr_params(self.put("setaf" if which == "fg" else "setab", colour[1]))

    def _on_params(self, pen, index):
        value = pen[index]
        if not value:
            return []
        if index == 1 and value != 1:
            raise Unreachable(pen)
        on = self._attr_params[index][0]
        if on is None:
            raise Unreachable(pen)
        return [on]

    def _diff_params(self, a, b):
        params = []
        for i in range(6):
            if a[i] == b[i]:
                continue
            if b[i]:
                params += self._on_params(b, i)
            else:
                off = self._attr_params[i][1]
                if off is None:
                    return None
                params.append(off)
        for i, which in ((6, "fg"), (7, "bg")):
            if a[i] != b[i]:
                p = self._colour_param(b[i], which)
                if p is None:
                    return None
                params.append(p)
        return params

    def _reset_params(self, b):
        params = ["0"]
        for i in range(6):
            params += self._on_params(b, i)
        for i, which in ((6, "fg"), (7, "bg")):
            if b[i] != ("d",):
                params.append(self._colour_param(b[i], which))
        return params

    @functools.lru_cache(maxsize=None)
    def mode_change(self, a, b):
        """From mode a to mode b: the character set, then the pen."""
        out = b""
        if a[1] != b[1]:
            out = self.cap["smacs"] if b[1] else self.cap["rmacs"]
        return out + self.pen_change(a[0], b[0])

    @functools.lru_cache(maxsize=None)
    def pen_change(self, a, b):
        """The shortest single sequence from pen a to pen b."""
        if a == b:
            return b""
        options = [self._reset_params(b)]
        diff = self._diff_params(a, b)
        if diff is not None:
            options.append(diff)
        seqs = [b"\x1b[m" if p == ["0"] else ("\x1b[" + ";".join(p) + "m").encode() for p in options]
        return min(seqs, key=len)

    # --- cursor motion ------------------------------------------------------------
    def _shortest(self, options):
        return min((o for o in options if o is not None), key=len)

    def _relative(self, a, b, forward, back):
        """The relative moves from a to b: the one-step string repeated or the counted one."""
        one, many = forward if b > a else back
        k = abs(b - a)
        step = self.put(one)
        return [step * k if step else None, self.put(many, k)]

    @functools.lru_cache(maxsize=None)
    def across(self, c0, c1):
        """Along a row from column c0 to c1."""
        if c0 == c1:
            return b""
        options = self._relative(c0, c1, ("cuf1", "cuf"), ("cub1", "cub")) + [self.put("hpa", c1)]
        cr = self.put("cr")
        if cr and c1 < c0:
            options.append(cr + self.across(0, c1))
        return self._shortest(options)

    @functools.lru_cache(maxsize=None)
    def updown(self, r0, r1):
        """From row r0 to r1, keeping the column."""
        if r0 == r1:
            return b""
        return self._shortest(self._relative(r0, r1, ("cud1", "cud"), ("cuu1", "cuu")) + [self.put("vpa", r1)])

    @functools.lru_cache(maxsize=None)
    def move(self, r0, c0, r1, c1):
        """From (r0, c0) to (r1, c1); c0 == cols is the wrap-pending column
        after the last one is written, left only by an address or a carriage return."""
        options = [self.put("cup", r1, c1)]
        if (r1, c1) == (0, 0):
            options.append(self.put("home"))
        if c0 < self.cols:
            options.append(self.updown(r0, r1) + self.across(c0, c1))
        cr = self.put("cr")
        if cr:
            options.append(cr + self.updown(r0, r1) + self.across(0, c1))
        return self._shortest(options)


class _Row:
    """One row's cells before and after, as they look."""

    def __init__(self, before, after):
        self.now = [visible(*c) for c in before]
        self.want = [visible(*c) for c in after]
        self.cells = after
        self.n = len(after)
        self._next = {}

    def next_diff(self, x, erased):
        """The first column at or after x that is still wrong, or None."""
        key = (x, erased)
        if key not in self._next:
            self._next[key] = next((i for i in range(x, self.n) if self._current(i, erased) != self.want[i]), None)
        return self._next[key]

    def _current(self, i, erased):
        return (" ", erased) if erased is not None else self.now[i]

    def blank_run(self, x, bg):
        m = x
        while m < self.n and self.want[m] == (" ", bg):
            m += 1
        return m - x


def _erasable(pen):
    return not pen[1] and not pen[4] and not pen[5]


def _bg_of(pen):
    return ("bg",) if pen[7] == ("d",) else pen[7]


class _Plan:
    """Nodes of the search: (cost, parent, bytes)."""

    def __init__(self):
        self.nodes = []

    def add(self, states, key, parent, data):
        cost = (self.nodes[parent][0] if parent is not None else 0) + len(data)
        old = states.get(key)
        if old is None or self.nodes[old][0] > cost:
            self.nodes.append((cost, parent, data))
            states[key] = len(self.nodes) - 1
            return True
        return False

    def cost(self, node):
        return self.nodes[node][0]

    def root(self, node):
        while self.nodes[node][1] is not None:
            node = self.nodes[node][1]
        return node

    def bytes(self, node):
        parts = []
        while node is not None:
            _, node, data = self.nodes[node]
            parts.append(data)
        return b"".join(reversed(parts))


def _erase_pens(row):
    """Pens that erase to the backgrounds the row's cells want."""
    return list({plain_pen(pen[7]) for _, pen in row.cells})


def _erase_modes(row, mode):
    """Modes to erase with: the current one, or a plain pen of a wanted background."""
    modes = {(q, mode[1]) for q in _erase_pens(row)}
    if _erasable(mode[0]):
        modes.add(mode)
    return modes


def _write_modes(term, mode, text, target_pen):
    modes = {mode, (target_pen, False), (mode[0], False)}
    if text in term.acs:
        modes |= {(target_pen, True), (mode[0], True)}
    return modes


def _solve_row(term, plan, r, row, entries):
    """entries: {(x, pen): node}; returns {(r, x, pen): node} with every cell right."""
    states, finals = {}, {}
    for (x, mode), node in entries.items():
        plan.add(states, (x, mode, None), node, b"")
    for x in range(min(k[0] for k in states), row.n + 1):
        here = [(k, v) for k, v in states.items() if k[0] == x]
        if not here:
            continue
        if x < row.n and term.put("el"):
            for (_, mode, erased), node in here:
                for q in _erase_modes(row, mode):
                    if _bg_of(q[0]) != erased:
                        plan.add(states, (x, q, _bg_of(q[0])), node, term.mode_change(mode, q) + term.put("el"))
            here = [(k, v) for k, v in states.items() if k[0] == x]
        for (_, mode, erased), node in here:
            _step(term, plan, states, finals, r, row, x, mode, erased, node)
    return finals


def _step(term, plan, states, finals, r, row, x, mode, erased, node):
    nd = row.next_diff(x, erased)
    if nd is None:
        plan.add(finals, (r, x, mode), node, b"")
        return
    text, target_pen = row.cells[x]
    for q in _write_modes(term, mode, text, target_pen):
        glyph = term.glyph(text, q[1])
        if glyph is not None and visible(text, q[0]) == row.want[x]:
            plan.add(states, (x + 1, q, erased), node, term.mode_change(mode, q) + glyph)
    if nd > x:
        plan.add(states, (nd, mode, erased), node, term.across(x, nd))
    for q in _erase_modes(row, mode):
        m = row.blank_run(x, _bg_of(q[0]))
        if not m or not term.put("ech", m):
            continue
        head = term.mode_change(mode, q) + term.put("ech", m)
        after = row.next_diff(x + m, erased) if x + m < row.n else None
        if after is None:
            plan.add(finals, (r, x, q), node, head)
        else:
            plan.add(states, (after, q, erased), node, head + term.across(x, after))


def _entries(term, plan, finals, r, first):
    """The cheapest way into row r at each column a little left of its first change, per pen."""
    entries = {}
    for (r0, x0, mode), node in finals.items():
        for x in range(max(0, first - _LEAD), first + 1):
            plan.add(entries, (x, mode), node, term.move(r0, x0, r, x))
    return entries


def _prune(term, plan, finals):
    """Drops ends that another end reaches more cheaply with one address and one pen change."""
    worst = len(term.put("cup", term.rows - 1, term.cols - 1))
    best = {}
    for (_, _, mode), node in finals.items():
        best[mode] = min(best.get(mode, 1 << 30), plan.cost(node))
    keep = {}
    for key, node in finals.items():
        mode = key[2]
        bound = min(c + worst + len(term.mode_change(m, mode)) for m, c in best.items())
        if plan.cost(node) <= bound:
            keep[key] = node
    return keep


def shortest_update(term, before, after, cursor_before, cursor_after, pen_before):
    """The shortest bytes from screen `before` (cursor as given, the usual
    character set selected) to screen `after` with the cursor at cursor_after.
    The pen before is pen_before, or with None whichever pen is cheapest.
    Returns the bytes and the pen they start from. The changed rows are taken
    from the top down, from the bottom up, and from the cursor's row down and
    then from the top; the shortest of the three is kept."""
    pens = {pen_before} if pen_before is not None else _changed_pens(before, after) | {plain_pen(("d",))}
    rows = [r for r in range(len(after)) if _Row(before[r], after[r]).next_diff(0, None) is not None]
    below = [r for r in rows if r >= cursor_before[0]]
    orders = (rows, rows[::-1], below + [r for r in rows if r < cursor_before[0]])
    return min((_search(term, before, after, cursor_before, cursor_after, pens, order) for order in orders),
               key=lambda found: len(found[0]))


def _search(term, before, after, cursor_before, cursor_after, pens, order):
    """The shortest update that changes the rows in the given order."""
    plan = _Plan()
    finals, starts = {}, {}
    for pen in pens:
        key = (cursor_before[0], cursor_before[1], (pen, False))
        plan.add(finals, key, None, b"")
        starts[finals[key]] = pen
    for r in order:
        row = _Row(before[r], after[r])
        first = row.next_diff(0, None)
        finals = _solve_row(term, plan, r, row, _entries(term, plan, _prune(term, plan, finals), r, first))
    end = {}
    for (r0, x0, mode), node in finals.items():
        plan.add(end, "end", node, term.move(r0, x0, *cursor_after))
        if r0 == cursor_after[0] and x0 < cursor_after[1] <= x0 + _LEAD:
            plan.add(end, "end", node, _write_through(term, after[r0][x0:cursor_after[1]], mode))
    return plan.bytes(end["end"]), starts[plan.root(end["end"])]


def _write_through(term, cells, mode):
    """Writes cells that are already right, to move the cursor over them."""
    out = bytearray(term.mode_change(mode, (mode[0], False)))
    pen = mode[0]
    for text, want in cells:
        if visible(text, pen) != visible(text, want):
            out += term.pen_change(pen, want)
            pen = want
        out += text.encode()
    return bytes(out)


def _changed_pens(before, after):
    return {cell[1] for rb, ra in zip(before, after) for x, cell in zip(rb, ra) if visible(*x) != visible(*cell)}


def same_screen(a, b):
    """Whether two screens look the same, cell for cell."""
    return all(visible(*x) == visible(*y) for ra, rb in zip(a, b) for x, y in zip(ra, rb))
