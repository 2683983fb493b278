#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The issue's scenario table against real parts: kelm sync with vdirsyncer
and Radicale on the loopback address, a second vdir and vdirsyncer pair as
the phone. Each row acts on both sides and checks what each side holds.

Usage: server_scenarios.py KELM [--quick]; exits 77 (skipped) when vdirsyncer
or Radicale is missing. Everything runs in a temporary folder, and the server
is stopped when the run ends, also when it fails.
"""
import base64
import glob
import http.client
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback

SKIP = 77


def pack_date(y, m, d):
    return ((y - 1983) << 9) | (m << 5) | d


def record(date, time_, text, flags=4, status=0, start=0):
    t = text.encode("cp437")[:27]
    return struct.pack("<HBh", date, flags, time_) + bytes(6) + t + bytes(28 - len(t)) + struct.pack("<HB", start, status)


def records_of(data):
    out = []
    for at in range(0, len(data) - 41, 42):
        r = data[at:at + 42]
        date, flags, time_ = struct.unpack("<HBh", r[:5])
        if date == 0:
            break
        text = r[11:39].split(b"\0")[0].decode("cp437")
        out.append({"date": date, "flags": flags, "time": time_, "text": text, "status": r[41], "bytes": r})
    return out


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class World:
    """A Radicale server, a Kelm data folder synced through its own vdir, and a phone."""

    def __init__(self, kelm, root):
        self.kelm = kelm
        self.root = root
        self.port = free_port()
        self.server = None
        self.data = os.path.join(root, "kelm")
        os.makedirs(self.data)
        with open(os.path.join(root, "radicale.conf"), "w") as f:
            f.write(f"[server]\nhosts = 127.0.0.1:{self.port}\n[auth]\ntype = none\n"
                    f"[storage]\nfilesystem_folder = {root}/server\n[logging]\nlevel = warning\n")
        self.server = subprocess.Popen(["radicale", "-C", os.path.join(root, "radicale.conf")],
                                       stdout=subprocess.DEVNULL, stderr=open(os.path.join(root, "radicale.log"), "w"),
                                       start_new_session=True)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                break
            except OSError:
                time.sleep(0.05)
        else:
            raise RuntimeError("radicale did not start")
        self.dav("MKCALENDAR", "/me/calendar/",
                 '<?xml version="1.0"?><C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"/>')
        self.dav("MKCOL", "/me/contacts/",
                 '<?xml version="1.0"?><D:mkcol xmlns:D="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><D:set>'
                 '<D:prop><D:resourcetype><D:collection/><CR:addressbook/></D:resourcetype></D:prop></D:set></D:mkcol>')
        self.kelm_conf = self.pair_config("kelm-vdir")
        self.phone_conf = self.pair_config("phone")
        with open(os.path.join(self.data, "kelm.toml"), "w") as f:
            f.write(f'sync_vdir = "{root}/kelm-vdir"\nsync_command = "vdirsyncer -c {self.kelm_conf} sync"\n')
        for conf in (self.kelm_conf, self.phone_conf):
            run(["vdirsyncer", "-c", conf, "discover"], input_text="")

    def close(self):
        if self.server and self.server.poll() is None:
            os.killpg(self.server.pid, signal.SIGTERM)
            self.server.wait(timeout=10)

    def dav(self, method, path, body):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        auth = base64.b64encode(b"me:x").decode()
        c.request("PROPFIND", "/me/", "", {"Depth": "0", "Authorization": "Basic " + auth})
        c.getresponse().read()
        c.request(method, path, body, {"Content-Type": "application/xml", "Authorization": "Basic " + auth})
        r = c.getresponse()
        r.read()
        assert r.status in (200, 201), f"{method} {path}: {r.status}"

    def pair_config(self, name):
        vdir = os.path.join(self.root, name)
        conf = os.path.join(self.root, name + ".conf")
        text = f'[general]\nstatus_path = "{self.root}/{name}-status/"\n'
        for kind, ext, dav in (("calendar", ".ics", "caldav"), ("contacts", ".vcf", "carddav")):
            os.makedirs(os.path.join(vdir, kind), exist_ok=True)
            text += (f'[pair {kind}]\na = "{kind}_local"\nb = "{kind}_remote"\ncollections = null\n'
                     f'conflict_resolution = "b wins"\n'
                     f'[storage {kind}_local]\ntype = "filesystem"\npath = "{vdir}/{kind}/"\nfileext = "{ext}"\n'
                     f'[storage {kind}_remote]\ntype = "{dav}"\nurl = "http://127.0.0.1:{self.port}/me/{kind}/"\n'
                     f'username = "me"\npassword = "x"\n')
        with open(conf, "w") as f:
            f.write(text)
        return conf

    # --- Kelm's side -------------------------------------------------------------
    def sync(self, data=None, *words):
        return run([self.kelm, "-D", data or self.data, "sync", *words])

    def month(self, y, m, data=None):
        names = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
        path = os.path.join(data or self.data, "%s%02d.MON" % (names[m - 1], y % 100))
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            return records_of(f.read())

    def write_month(self, y, m, recs, data=None, journal=()):
        names = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
        data = data or self.data
        # The organiser journals its edits in a synced folder, just before it saves.
        if os.path.exists(os.path.join(data, ".kelm", "sync.sqlite")) and journal:
            with open(os.path.join(data, ".kelm", "journal"), "a") as f:
                for before, after in journal:
                    f.write("M %s %s\n" % (before.hex() if before else "-", after.hex() if after else "-"))
        with open(os.path.join(data, "%s%02d.MON" % (names[m - 1], y % 100)), "wb") as f:
            f.write(b"".join(recs) + bytes(43))

    def edit(self, text, new, y=2025, m=3):
        """The organiser's change of the item with the text (new: its record, or None to delete it)."""
        recs = self.month(y, m)
        old = [r for r in recs if r["text"] == text][0]["bytes"]
        kept = [r["bytes"] for r in recs if r["bytes"] != old]
        self.write_month(y, m, kept + ([new] if new else []), journal=[(old, new)])
        return old

    def texts(self, y=2025, m=3, data=None):
        return sorted(r["text"] for r in self.month(y, m, data))

    # --- the phone ------------------------------------------------------------------
    def phone_sync(self):
        return run(["vdirsyncer", "-c", self.phone_conf, "sync"])

    def phone_files(self, kind="calendar"):
        out = {}
        for path in glob.glob(os.path.join(self.root, "phone", kind, "*")):
            with open(path) as f:
                out[path] = f.read()
        return out

    def phone_file_with(self, words, kind="calendar"):
        found = [p for p, t in self.phone_files(kind).items() if words in t]
        assert len(found) == 1, f"{len(found)} phone files hold {words!r}"
        return found[0]

    def phone_edit(self, words, old, new, kind="calendar"):
        path = self.phone_file_with(words, kind)
        with open(path) as f:
            text = f.read()
        assert old in text, f"{old!r} not in {text}"
        with open(path, "w") as f:
            f.write(text.replace(old, new))

    def phone_add(self, name, text, kind="calendar"):
        with open(os.path.join(self.root, "phone", kind, name), "w") as f:
            f.write(text)

    def phone_summaries(self):
        out = []
        for t in self.phone_files().values():
            for line in t.replace("\r\n ", "").splitlines():
                if line.startswith("SUMMARY:"):
                    out.append(line[8:].replace("\\,", ","))
        return sorted(out)

    def server_files(self):
        return sorted(glob.glob(os.path.join(self.root, "server", "collection-root", "me", "*", "*.*")))

    def server_snapshot(self):
        out = {}
        for p in self.server_files():
            with open(p, "rb") as f:
                out[p] = f.read()
        return out


def run(words, input_text=None):
    r = subprocess.run(words, input=input_text, capture_output=True, text=True, timeout=120)
    return r


def event(uid, summary, dtstart, extra=""):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:%s\r\n"
            "DTSTAMP:20250301T000000Z\r\nDTSTART:%s\r\nSUMMARY:%s\r\n%sEND:VEVENT\r\nEND:VCALENDAR\r\n"
            % (uid, dtstart, summary, extra))


def ok_sync(w, *words, data=None):
    r = w.sync(data, *words)
    assert r.returncode == 0, f"kelm sync: {r.returncode}\n{r.stdout}\n{r.stderr}"
    return r


# --- the scenarios --------------------------------------------------------------------
MAR = lambda d: pack_date(2025, 3, d)


def added_in_kelm_reaches_the_phone(w):
    w.write_month(2025, 3, [record(MAR(3), 1000, "Dentist"), record(MAR(4), 0, "Pay rent", flags=0)])
    ok_sync(w)
    w.phone_sync()
    assert w.phone_summaries() == ["Dentist", "Pay rent"], w.phone_summaries()


def added_on_the_phone_reaches_kelm(w):
    w.phone_add("p1.ics", event("phone-1", "Concert", "20250320T180000"))
    w.phone_sync()
    ok_sync(w)
    assert "Concert" in w.texts(), w.texts()


def changed_in_kelm_keeps_its_uid_on_the_phone(w):
    uid_line = [l for l in open(w.phone_file_with("Dentist")).read().splitlines() if l.startswith("UID:")][0]
    w.edit("Dentist", record(MAR(3), 1100, "Dentist at 11"))
    ok_sync(w)
    w.phone_sync()
    text = open(w.phone_file_with("Dentist at 11")).read()
    assert uid_line in text and "T110000" in text, text
    assert "Dentist" not in [s for s in w.phone_summaries()], w.phone_summaries()


def changed_on_the_phone_reaches_kelm(w):
    w.phone_edit("Concert", "DTSTART:20250320T180000", "DTSTART:20250321T190000")
    w.phone_sync()
    ok_sync(w)
    concert = [r for r in w.month(2025, 3) if r["text"] == "Concert"]
    assert len(concert) == 1 and concert[0]["date"] == MAR(21) and concert[0]["time"] == 1900, concert


def deleted_in_kelm_goes_from_the_phone(w):
    w.edit("Pay rent", None)
    ok_sync(w)
    w.phone_sync()
    assert "Pay rent" not in w.phone_summaries(), w.phone_summaries()


def deleted_on_the_phone_goes_from_kelm(w):
    os.remove(w.phone_file_with("Concert"))
    w.phone_sync()
    ok_sync(w)
    assert "Concert" not in w.texts(), w.texts()


def the_same_change_on_both_sides_is_no_conflict(w):
    w.phone_add("p2.ics", event("phone-2", "Lunch", "20250325T120000"))
    w.phone_sync()
    ok_sync(w)
    w.edit("Lunch", record(MAR(25), 1200, "Lunch with Al"))
    w.phone_edit("Lunch", "SUMMARY:Lunch", "SUMMARY:Lunch with Al")
    w.phone_sync()
    r = ok_sync(w)
    w.phone_sync()
    assert w.texts().count("Lunch with Al") == 1, w.texts()
    assert w.phone_summaries().count("Lunch with Al") == 1, w.phone_summaries()
    assert "0 conflicts" in r.stdout, r.stdout


def different_changes_on_both_sides_keep_both(w):
    w.edit("Lunch with Al", record(MAR(25), 1200, "Lunch at noon"))
    w.phone_edit("Lunch with Al", "SUMMARY:Lunch with Al", "SUMMARY:Lunch with Bo")
    w.phone_sync()
    r = ok_sync(w)
    ok_sync(w)
    w.phone_sync()
    assert "conflict" in r.stdout and "1 conflict" in r.stdout, r.stdout
    assert [t for t in w.texts() if t.startswith("Lunch")] == ["Lunch at noon", "Lunch with Bo"], w.texts()
    assert [s for s in w.phone_summaries() if s.startswith("Lunch")] == ["Lunch at noon", "Lunch with Bo"], \
        w.phone_summaries()


def deleted_in_kelm_and_changed_on_the_phone_survives(w):
    w.phone_add("p3.ics", event("phone-3", "Yoga", "20250326T070000"))
    w.phone_sync()
    ok_sync(w)
    w.edit("Yoga", None)
    w.phone_edit("Yoga", "SUMMARY:Yoga", "SUMMARY:Yoga (moved)")
    w.phone_sync()
    ok_sync(w)
    ok_sync(w)
    w.phone_sync()
    assert "Yoga (moved)" in w.texts(), w.texts()
    assert w.phone_summaries().count("Yoga (moved)") == 1, w.phone_summaries()


def a_zoned_item_with_guests_and_alarm_keeps_them_when_kelm_changes_it(w):
    extra = ("LOCATION:Main St 4\r\nATTENDEE;CN=Ann:mailto:ann@example.org\r\n"
             "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT25M\r\nEND:VALARM\r\n")
    w.phone_add("p4.ics", event("phone-4", "Board meeting", "20250327T090000Z", extra).replace(
        "DTSTART:20250327T090000Z", "DTSTART;TZID=Europe/Berlin:20250327T100000"))
    w.phone_sync()
    ok_sync(w)
    old = [r for r in w.month(2025, 3) if r["text"] == "Board meeting"][0]
    w.edit("Board meeting", record(MAR(27), old["time"] + 100, "Board meeting (long)"))
    ok_sync(w)
    w.phone_sync()
    text = open(w.phone_file_with("Board meeting")).read().replace("\r\n ", "")
    for kept in ("UID:phone-4", "DTSTART;TZID=Europe/Berlin:20250327T110000", "LOCATION:Main St 4",
                 "ATTENDEE;CN=Ann:mailto:ann@example.org", "TRIGGER:-PT25M", "SUMMARY:Board meeting (long)"):
        assert kept in text, f"{kept} not in\n{text}"


def a_wrong_or_empty_data_folder_is_refused(w):
    before = w.server_snapshot()
    empty = os.path.join(w.root, "empty")
    os.makedirs(empty)
    shutil.copy(os.path.join(w.data, "kelm.toml"), empty)
    r = w.sync(empty)
    assert r.returncode == 1 and "holds no Kelm files" in r.stderr, (r.returncode, r.stderr)
    gone = os.path.join(w.root, "gone")
    shutil.copytree(w.data, gone)
    for name in os.listdir(gone):
        if name.endswith(".MON") or name.endswith(".MRT"):
            os.remove(os.path.join(gone, name))
    r = w.sync(gone)
    assert r.returncode == 1 and "holds no Kelm files" in r.stderr, (r.returncode, r.stderr)
    assert w.server_snapshot() == before


def a_cut_card_file_is_refused(w):
    before = w.server_snapshot()
    cut = os.path.join(w.root, "cut")
    shutil.copytree(w.data, cut)
    with open(os.path.join(cut, "ROLODISK.MRT"), "wb") as f:
        f.write(b"".join(b"Card %05d\n\n\n\n\n\0" % i for i in range(2000)) + b"\0\0\0")
    r = w.sync(cut)
    assert r.returncode == 1 and "ROLODISK.MRT" in r.stderr, (r.returncode, r.stderr)
    assert w.server_snapshot() == before


def a_second_run_writes_nothing(w):
    ok_sync(w)
    files = [p for p in glob.glob(os.path.join(w.data, "**"), recursive=True) + glob.glob(
        os.path.join(w.root, "kelm-vdir", "*", "*")) if os.path.isfile(p)]
    times = {p: os.stat(p).st_mtime_ns for p in files}
    r = ok_sync(w, "--vdir", os.path.join(w.root, "kelm-vdir"))
    after = {p: os.stat(p).st_mtime_ns for p in files}
    assert times == after, [p for p in files if times[p] != after[p]]
    assert "added 0 here, 0 there; changed 0 here, 0 there; deleted 0 here, 0 there" in r.stdout, r.stdout


def a_duplicate_uid_on_the_server_is_reported_not_multiplied(w):
    # vdirsyncer refuses a collection that holds one UID twice; kelm sync says
    # so, takes neither copy twice, and goes on once the server is mended.
    folder = os.path.join(w.root, "server", "collection-root", "me", "calendar")
    text = event("twice", "Twin", "20250328T080000")
    for name in ("twin-a.ics", "twin-b.ics"):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    r = w.sync()
    assert r.returncode == 1 and "vdirsyncer: exit status 1" in r.stderr, (r.returncode, r.stderr)
    assert "Twin" not in w.texts(), w.texts()
    os.remove(os.path.join(folder, "twin-b.ics"))
    ok_sync(w)
    ok_sync(w)
    assert w.texts().count("Twin") == 1, w.texts()
    w.phone_sync()
    assert w.phone_summaries().count("Twin") == 1, w.phone_summaries()


def two_kelm_folders_keep_each_others_items(w):
    other = os.path.join(w.root, "second-kelm")
    os.makedirs(other)
    second = os.path.join(w.root, "second-vdir")
    conf = w.pair_config("second-vdir")
    run(["vdirsyncer", "-c", conf, "discover"], input_text="")
    with open(os.path.join(other, "kelm.toml"), "w") as f:
        f.write(f'sync_vdir = "{second}"\nsync_command = "vdirsyncer -c {conf} sync"\n')
    w.write_month(2025, 3, [record(MAR(30), 1500, "Second's own")], data=other)
    ok_sync(w, data=other)
    ok_sync(w)
    ok_sync(w, data=other)
    first_texts = w.texts()
    assert "Second's own" in first_texts, first_texts
    assert "Dentist at 11" in w.texts(data=other), w.texts(data=other)
    ok_sync(w)
    ok_sync(w, data=other)
    assert w.texts() == first_texts and sorted(w.texts(data=other)) == sorted(first_texts), \
        (w.texts(), w.texts(data=other))


def cards_go_both_ways(w):
    with open(os.path.join(w.data, "ROLODISK.MRT"), "wb") as f:
        f.write(b"Adams, Ann\n1 Elm St\n\n\n\n555-0101\0\0\0\0")
    ok_sync(w)
    w.phone_sync()
    w.phone_edit("Adams", "TEL:555-0101", "TEL;TYPE=CELL:555-0199", kind="contacts")
    w.phone_add("p-card.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-card\r\nFN:Baker Bo\r\n"
                "N:Bo;Baker;;;\r\nTEL:555-0202\r\nEND:VCARD\r\n", kind="contacts")
    w.phone_sync()
    ok_sync(w)
    with open(os.path.join(w.data, "ROLODISK.MRT"), "rb") as f:
        cards = [c for c in f.read().split(b"\0") if c]
    assert cards == [b"Adams, Ann\n1 Elm St\n\n\n\n555-0199", b"Baker Bo\n555-0202\n\n\n\n"], cards
    w.phone_sync()
    text = open(w.phone_file_with("Adams", kind="contacts")).read()
    assert "TEL;TYPE=CELL:555-0199" in text and text.count("555-0199") == 2, text  # TEL and Kelm's own line


SCENARIOS = [
    added_in_kelm_reaches_the_phone,
    added_on_the_phone_reaches_kelm,
    changed_in_kelm_keeps_its_uid_on_the_phone,
    changed_on_the_phone_reaches_kelm,
    deleted_in_kelm_goes_from_the_phone,
    deleted_on_the_phone_goes_from_kelm,
    the_same_change_on_both_sides_is_no_conflict,
    different_changes_on_both_sides_keep_both,
    deleted_in_kelm_and_changed_on_the_phone_survives,
    a_zoned_item_with_guests_and_alarm_keeps_them_when_kelm_changes_it,
    a_wrong_or_empty_data_folder_is_refused,
    a_cut_card_file_is_refused,
    a_second_run_writes_nothing,
    a_duplicate_uid_on_the_server_is_reported_not_multiplied,
    two_kelm_folders_keep_each_others_items,
    cards_go_both_ways,
]


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    missing = [p for p in ("vdirsyncer", "radicale") if not shutil.which(p)]
    if missing:
        print("skipped: " + " and ".join(missing) + " not installed (scripts/test.sh installs them)")
        return SKIP
    os.environ["TZ"] = "UTC"
    root = tempfile.mkdtemp(prefix="kelm-server-")
    world = None
    failed = 0
    try:
        world = World(os.path.abspath(sys.argv[1]), root)
        for scenario in SCENARIOS:
            started = time.monotonic()
            try:
                scenario(world)
                print("ok    %-72s %.1f s" % (scenario.__name__, time.monotonic() - started))
            except Exception:
                failed += 1
                print("FAIL  " + scenario.__name__)
                traceback.print_exc()
    finally:
        if world:
            world.close()
        shutil.rmtree(root, ignore_errors=True)
    print("%d passed, %d failed" % (len(SCENARIOS) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
