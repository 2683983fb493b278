# SPDX-License-Identifier: MIT
"""Runs a terminal program in a pseudo-terminal and measures it from outside:
the bytes it writes and when, its CPU time (scheduler figure, all threads) and
its resident memory. The screen is read back through libvterm when the library
is present, so that the driver can tell which screen a program shows."""

import ctypes
import ctypes.util
import fcntl
import os
import re
import select
import signal
import struct
import termios
import time


class _Rect(ctypes.Structure):
    _fields_ = [("start_row", ctypes.c_int), ("end_row", ctypes.c_int),
                ("start_col", ctypes.c_int), ("end_col", ctypes.c_int)]


class _Pos(ctypes.Structure):
    _fields_ = [("row", ctypes.c_int), ("col", ctypes.c_int)]


class _Cell(ctypes.Structure):
    _fields_ = [("chars", ctypes.c_uint32 * 6), ("width", ctypes.c_char), ("attrs", ctypes.c_uint32),
                ("fg", ctypes.c_uint8 * 4), ("bg", ctypes.c_uint8 * 4)]


class _Value(ctypes.Union):
    _fields_ = [("boolean", ctypes.c_int), ("number", ctypes.c_int), ("string", ctypes.c_char_p),
                ("color", ctypes.c_uint8 * 4)]


def _load_vterm():
    name = ctypes.util.find_library("vterm") or "libvterm.so.0"
    try:
        lib = ctypes.CDLL(name)
    except OSError:
        return None
    lib.vterm_new.restype = ctypes.c_void_p
    lib.vterm_new.argtypes = [ctypes.c_int, ctypes.c_int]
    lib.vterm_free.argtypes = [ctypes.c_void_p]
    lib.vterm_set_utf8.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.vterm_obtain_screen.restype = ctypes.c_void_p
    lib.vterm_obtain_screen.argtypes = [ctypes.c_void_p]
    lib.vterm_screen_reset.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.vterm_input_write.restype = ctypes.c_size_t
    lib.vterm_input_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.vterm_screen_get_text.restype = ctypes.c_size_t
    lib.vterm_screen_get_text.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, _Rect]
    lib.vterm_screen_get_cell.argtypes = [ctypes.c_void_p, _Pos, ctypes.POINTER(_Cell)]
    lib.vterm_obtain_state.restype = ctypes.c_void_p
    lib.vterm_obtain_state.argtypes = [ctypes.c_void_p]
    lib.vterm_state_get_cursorpos.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Pos)]
    lib.vterm_state_get_penattr.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(_Value)]
    return lib


_VTERM = _load_vterm()
# The attribute bits of a libvterm cell, and its pen attributes by number.
_BOLD, _UNDERLINE, _ITALIC, _BLINK, _REVERSE, _STRIKE = 1, 6, 8, 16, 32, 64
_PEN_ATTRS = (1, 2, 3, 4, 5, 6)  # bold, underline, italic, blink, reverse, strike
_PEN_FG, _PEN_BG = 8, 9


def _colour(raw, default):
    """A libvterm colour as ("d",) for the terminal's default, ("i", n) or ("rgb", r, g, b)."""
    if raw[0] & (2 if default == "fg" else 4):
        return ("d",)
    if raw[0] & 1:
        return ("i", raw[1])
    return ("rgb", raw[1], raw[2], raw[3])


_ESCAPES = re.compile(rb"\x1b(\[[0-9;?>=]*[ -/]*[@-~]|\][^\x07]*\x07|[()][0-9A-Za-z]|.)")


class Screen:
    """What a terminal of rows x cols shows after the bytes fed to it."""

    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        self._raw = bytearray()
        self.log = bytearray()  # every byte fed, so that a copy can be replayed
        self._vt = None
        if _VTERM:
            self._vt = _VTERM.vterm_new(rows, cols)
            _VTERM.vterm_set_utf8(self._vt, 1)
            self._scr = _VTERM.vterm_obtain_screen(self._vt)
            _VTERM.vterm_screen_reset(self._scr, 1)
            self._state = _VTERM.vterm_obtain_state(self._vt)

    def feed(self, data):
        self.log += data
        if self._vt:
            _VTERM.vterm_input_write(self._vt, data, len(data))
        else:
            self._raw += data
            del self._raw[:-20000]

    # --- cells, for comparing screens (needs libvterm) ------------------------
    def cells(self):
        """Rows of cells (text, pen); a pen is (bold, underline, italic, blink,
        reverse, strike, fg, bg). An empty cell's text is a blank."""
        cell, rows = _Cell(), []
        for r in range(self.rows):
            row = []
            for c in range(self.cols):
                _VTERM.vterm_screen_get_cell(self._scr, _Pos(r, c), ctypes.byref(cell))
                a = cell.attrs
                chars = "".join(chr(ch) for ch in cell.chars if ch and ch < 0x110000) or " "
                pen = (bool(a & _BOLD), (a & _UNDERLINE) >> 1, bool(a & _ITALIC), bool(a & _BLINK),
                       bool(a & _REVERSE), bool(a & _STRIKE), _colour(cell.fg, "fg"), _colour(cell.bg, "bg"))
                row.append((chars, pen))
            rows.append(row)
        return rows

    def cursor(self):
        pos = _Pos()
        _VTERM.vterm_state_get_cursorpos(self._state, ctypes.byref(pos))
        return pos.row, pos.col

    def pen(self):
        """The pen that the next character written would take."""
        value, attrs = _Value(), []
        for attr in _PEN_ATTRS:
            _VTERM.vterm_state_get_penattr(self._state, attr, ctypes.byref(value))
            attrs.append(value.number if attr == 2 else bool(value.boolean))
        _VTERM.vterm_state_get_penattr(self._state, _PEN_FG, ctypes.byref(value))
        fg = _colour(value.color, "fg")
        _VTERM.vterm_state_get_penattr(self._state, _PEN_BG, ctypes.byref(value))
        return tuple(attrs) + (fg, _colour(value.color, "bg"))

    def text(self):
        if not self._vt:
            return _ESCAPES.sub(b"", bytes(self._raw)).decode("utf-8", "replace")
        lines = []
        buf = ctypes.create_string_buffer(self.cols * 4 + 8)
        for row in range(self.rows):
            n = _VTERM.vterm_screen_get_text(self._scr, buf, len(buf), _Rect(row, row + 1, 0, self.cols))
            lines.append(buf.raw[:n].decode("utf-8", "replace"))
        return "\n".join(lines)

    def close(self):
        if self._vt:
            _VTERM.vterm_free(self._vt)
            self._vt = None


class Program:
    """One program running on the slave side of a pseudo-terminal."""

    def __init__(self, argv, cwd, env, rows=25, cols=80, slow=1.0):
        self.slow = slow  # waits are this many times longer under strace or valgrind
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.started = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.close(master)
                os.close(slave)
                os.chdir(cwd)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid, self.fd = pid, master
        self.screen = Screen(rows, cols)
        self.total_bytes = 0
        self.last_output = None  # perf_counter of the newest byte read
        self.exited = False

    # --- output -------------------------------------------------------------
    def read_for(self, seconds):
        """Reads whatever arrives within seconds; returns the byte count."""
        end = time.perf_counter() + seconds
        count = 0
        while True:
            left = end - time.perf_counter()
            if left <= 0:
                return count
            count += self._read_once(left)
            if self.exited:
                return count

    def _read_once(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return 0
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.exited = True
            return 0
        self.last_output = time.perf_counter()
        self.total_bytes += len(data)
        self.screen.feed(data)
        return len(data)

    def settle(self, quiet=0.1, limit=10.0):
        """Reads until no byte has come for `quiet` seconds; returns the byte count."""
        count = 0
        end = time.perf_counter() + limit
        while time.perf_counter() < end and not self.exited:
            n = self._read_once(quiet)
            if n == 0:
                return count
            count += n
        return count

    def wait_for(self, text, limit=5.0, quiet=0.05):
        """Reads until the screen shows text and the output has gone quiet."""
        limit, quiet = limit * self.slow, quiet * min(self.slow, 5.0)
        end = time.perf_counter() + limit
        while time.perf_counter() < end and not self.exited:
            if text in self.screen.text():
                self.settle(quiet, max(end - time.perf_counter(), 0.01))
                return True
            self._read_once(min(0.05, max(end - time.perf_counter(), 0)))
        return text in self.screen.text()

    def shows(self, text):
        return text in self.screen.text()

    # --- input --------------------------------------------------------------
    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        os.write(self.fd, data)
        return time.perf_counter()

    def key(self, data, quiet=0.1):
        """Sends one key and reads until quiet: (bytes written, seconds from the
        key to the last byte, CPU nanoseconds the program spent)."""
        self.settle(0.02, 1.0)
        cpu0 = self.cpu_ns()
        self.last_output = None
        sent = self.send(data)
        count = self.settle(quiet * min(self.slow, 5.0), 30.0 * self.slow)
        cpu = self.cpu_ns() - cpu0
        latency = (self.last_output - sent) if (count and self.last_output) else None
        return count, latency, cpu

    # --- figures from /proc -------------------------------------------------
    def cpu_ns(self):
        """Nanoseconds on CPU of every thread (first field of schedstat)."""
        total = 0
        try:
            for task in os.listdir(f"/proc/{self.pid}/task"):
                try:
                    with open(f"/proc/{self.pid}/task/{task}/schedstat") as f:
                        total += int(f.read().split()[0])
                except (OSError, ValueError, IndexError):
                    pass
        except OSError:
            pass
        return total

    def rss_kb(self):
        try:
            with open(f"/proc/{self.pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def wait_idle(self, step=0.1, limit=20.0):
        """Reads until for two steps no output came and the program used under
        a tenth of the step on CPU (threads that wake on a timer use a little)."""
        step *= min(self.slow, 5.0)
        end = time.perf_counter() + limit
        last, still = self.cpu_ns(), 0
        while still < 2 and not self.exited and time.perf_counter() < end:
            moved = self.read_for(step)
            now = self.cpu_ns()
            still = still + 1 if (not moved and now - last < step * 1e8) else 0
            last = now

    def close(self):
        if not self.exited:
            for sig, wait in ((signal.SIGTERM, 2.0 * min(self.slow, 10.0)), (signal.SIGKILL, 2.0)):
                try:
                    os.kill(self.pid, sig)
                except ProcessLookupError:
                    break
                end = time.perf_counter() + wait
                while time.perf_counter() < end:
                    self._read_once(0.05)
                    done, _ = os.waitpid(self.pid, os.WNOHANG)
                    if done:
                        self.exited = True
                        break
                if self.exited:
                    break
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.fd)
        self.screen.close()
