# SPDX-License-Identifier: MIT
"""Counts a program's system calls per key (strace) and instructions per key or
per operation (callgrind). Instructions are taken as the difference of two
runs that differ only in the measured keys, so start-up and exit cancel out."""

import os
import re
import shutil
import signal
import statistics
import tempfile
import time

STRACE_SLOW = 3.0
VALGRIND_SLOW = 20.0
_CALL = re.compile(r"^\d+\s+(\d+\.\d+)\s+([a-z_0-9]+)\(")
_TOTALS = re.compile(r"^(?:totals|summary):\s+(\d+)", re.M)


def _children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def _stop_traced(p):
    """Ends the program under the tracer, then the tracer."""
    for child in _children(p.pid):
        try:
            os.kill(child, signal.SIGTERM)
        except ProcessLookupError:
            pass
    p.read_for(0.3)
    p.close()


def calls_in_windows(lines, marks):
    """System calls entered between each mark and the next, by name."""
    windows = [dict() for _ in marks[:-1]]
    for line in lines:
        m = _CALL.match(line)
        if not m:
            continue
        t = float(m.group(1))
        for i in range(len(marks) - 1):
            if marks[i] <= t < marks[i + 1]:
                windows[i][m.group(2)] = windows[i].get(m.group(2), 0) + 1
                break
    return windows


def syscalls_per_key(prog, launch, finish, count):
    """(median system calls per main-view key, the calls of that key by name)."""
    logs = tempfile.mkdtemp(prefix="kelm-bench-strace-")
    log = os.path.join(logs, "calls")
    p, folder = launch(prog, prog.to_main_view, ("strace", "-f", "-ttt", "-o", log), STRACE_SLOW)
    try:
        if not p:
            return None
        marks = []
        for i in range(count + 1):
            p.settle(0.15, 5)
            marks.append(time.time())
            p.send(prog.main_keys[i % len(prog.main_keys)])
        p.settle(0.3, 5)
        marks.append(time.time())
        _stop_traced(p)
        p = None
        with open(log, errors="replace") as f:
            windows = calls_in_windows(f, marks)[1:]  # the first key's window holds the wait begun before it
        totals = [sum(w.values()) for w in windows]
        mid = statistics.median_low(totals)
        names = windows[totals.index(mid)]
        return mid, ", ".join(f"{k} {v}" for k, v in sorted(names.items(), key=lambda kv: -kv[1]))
    finally:
        finish(p, folder)
        shutil.rmtree(logs, ignore_errors=True)


def _instructions(prog, launch, finish, reach, keys, files=None, tries=4):
    """Instructions of one whole run under callgrind: start, reach, keys, end.
    A run that a minute boundary falls in is run again: the organiser's clock
    and alarm check run once a minute and would count as the keys' work."""
    for _ in range(tries):
        began = time.time()
        count = _one_run(prog, launch, finish, reach, keys, files)
        if count is None or int(began // 60) == int(time.time() // 60):
            return count
    return None


def _one_run(prog, launch, finish, reach, keys, files):
    logs = tempfile.mkdtemp(prefix="kelm-bench-callgrind-")
    out = os.path.join(logs, "callgrind.out")
    wrapper = ("valgrind", "--tool=callgrind", "--dump-instr=no", "--compress-strings=no",
               f"--callgrind-out-file={out}")
    p, folder = launch(prog, reach, wrapper, VALGRIND_SLOW, files=files, counting=True)
    try:
        if not p:
            return None
        p.wait_idle()
        for k in keys:
            p.send(k)
            p.wait_idle()
        p.close()
        p = None
        with open(out, errors="replace") as f:
            found = _TOTALS.search(f.read())
        return int(found.group(1)) if found else None
    except OSError:
        return None
    finally:
        finish(p, folder)
        shutil.rmtree(logs, ignore_errors=True)


def instructions_per_key(prog, launch, finish, count):
    """Instructions per main-view key: a run with 2 x count keys less one with count."""
    keys = [prog.main_keys[i % len(prog.main_keys)] for i in range(2 * count)]
    short = _instructions(prog, launch, finish, prog.to_main_view, keys[:count])
    long = _instructions(prog, launch, finish, prog.to_main_view, keys)
    return (long - short) / count if short is not None and long is not None else None


def operation_instructions(prog, launch, finish, reach, keys, files):
    """Instructions of the keys that run an operation, with the given data files."""
    base = _instructions(prog, launch, finish, reach, [], files)
    with_op = _instructions(prog, launch, finish, reach, keys, files)
    return with_op - base if base is not None and with_op is not None else None
