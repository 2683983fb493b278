// SPDX-License-Identifier: MIT
// The sync of a data folder with a vdir, side by side with a phone's changes
// to the vdir's files: what is carried which way, what is kept, what is
// refused, and a second run that writes nothing.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "cli/add.h"
#include "interchange/ical/ical.h"
#include "support/harness.h"
#include "sync/state.h"
#include "sync_fixture.h"

namespace kelm::test {
namespace {

using accountant::kAppointment;
using Kind = storage::Change::Kind;

// Times are written as hours times 100 plus minutes: 1000 is ten o'clock and becomes T100000 in
// the vdir.
const Record kDentist = item(day(2025, 3, 10), 1000, "Dentist", kAppointment);
const Record kRent = item(day(2025, 3, 11), 0, "Pay rent");
// The 2 makes it a Monday item: the last test withdraws its occurrences of 3 and 10 March 2025,
// both Mondays.
const Record kStandup = perpetual(accountant::recurrence_code(accountant::Recurrence::kWeekly, 2), "Standup", 900,
                                  day(2025, 1, 1));
// Six lines, of which three are empty: the name, the street, and on the sixth the number that
// becomes the vCard's TEL.
const std::string kAdams = "Adams\n1 Elm St\n\n\n\n555-0101";

// A folder with two items of March, a weekly item and a card, synced once.
class Synced : public ::testing::Test, public SyncFolders {
protected:
    // The files are written without journal entries, so the first sync finds these items by their
    // content. Tests start from the state this run leaves.
    void SetUp() override {
        write_month(2025, 3, {kDentist, kRent});
        write_perpetuals({kStandup});
        write_cards({kAdams});
        run();
    }
};

// Times in one zone, whatever the machine's: the organiser's times are local.
class InUtc {
public:
    InUtc() {
        // The value is copied because setenv may overwrite what getenv points to. An empty
        // optional means TZ was not set at all, which is not the same as set to nothing.
        if (const char* tz = std::getenv("TZ")) m_old = tz;
        setenv("TZ", "UTC", 1);
        // The C library takes up a changed TZ for local time at this call.
        tzset();
    }
    ~InUtc() {
        // A TZ that was not set is removed again rather than set to an empty value, so later tests
        // see the environment they would have had.
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST_F(Synced, EveryItemBecomesAFileAndASecondRunWritesNothing) {
    // The two March items and the weekly one make three files: a recurring item is one file, not
    // one for each occurrence.
    EXPECT_EQ(files("calendar").size(), 3u);
    EXPECT_EQ(files("contacts").size(), 1u);
    expect_both_sides_equal();
    const auto before = times();
    const sync::Outcome again = run();
    EXPECT_FALSE(again.wrote);
    // The times cover the data folder's .kelm as well, so an idle run must not even rewrite its
    // own state.
    EXPECT_EQ(times(), before);
    // A collection where nothing happened still has its tally, with zeros throughout.
    EXPECT_EQ(sync::summary_line("calendar", again.tallies.at("calendar")),
              "calendar: added 0 here, 0 there; changed 0 here, 0 there; deleted 0 here, 0 there; 0 conflicts; 0 left "
              "alone");
}

// The phone gives the item a zone, a place, a guest and an alarm of its own;
// Kelm then moves it: the same file, the same UID, all of those kept.
TEST_F(Synced, AnEditInKelmKeepsTheUidAndWhatThePhoneAdded) {
    // The organiser's times are local, and the zone sums below hold only if local is UTC.
    const InUtc utc;
    const std::string name = file_with("calendar", "Dentist");
    // Berlin is one hour ahead of UTC on 10 March, before summer time starts, so 11:00 there is
    // the item's 10:00 here.
    phone_replaces("calendar", name, "DTSTART:20250310T100000",
                   "DTSTART;TZID=Europe/Berlin:20250310T110000\r\nLOCATION:Main St 4\r\n"
                   "ATTENDEE;CN=Ann:mailto:ann@example.org");
    phone_replaces("calendar", name, "TRIGGER:-PT10M", "TRIGGER:-PT25M");
    run();
    EXPECT_EQ(month(2025, 3)[0], kDentist) << said;  // the same instant: nothing changed for Kelm

    Record later = kDentist;
    // 14:00 UTC must come out as 15:00 in the zone the phone chose: the T150000 checked below,
    // with the TZID kept.
    later.time = 1400;
    // The comma is there to test escaping: in iCalendar text it is written with a backslash before
    // it.
    later.set_text("Dentist, Dr Lee");
    edit_record(2025, 3, kDentist, later);
    const sync::Outcome o = run();
    EXPECT_EQ(o.tallies.at("calendar").changed_there, 1) << said;
    const std::string text = text_of("calendar", name);
    // Long lines are folded in the file, and a fold could fall inside one of the texts looked for,
    // so the lines are joined first.
    std::string unfolded;
    for (const std::string& line : interchange::unfolded_lines(text)) unfolded += line + "\n";
    for (const char* kept : {"DTSTART;TZID=Europe/Berlin:20250310T150000", "LOCATION:Main St 4",
                             "ATTENDEE;CN=Ann:mailto:ann@example.org", "TRIGGER:-PT25M", "SUMMARY:Dentist\\, Dr Lee",
                             "SEQUENCE:1"})
        EXPECT_NE(unfolded.find(kept), std::string::npos) << kept << " not in\n" << unfolded;
    // After an edit the file must no longer carry a DTSTAMP of 1 January 1983.
    EXPECT_EQ(unfolded.find("DTSTAMP:19830101"), std::string::npos);
    // The edit went into the existing file: still three, so no second one was made for the moved
    // item.
    EXPECT_EQ(files("calendar").size(), 3u);
    EXPECT_FALSE(run().wrote);
    expect_both_sides_equal();
}

TEST_F(Synced, ThePhonesAddsChangesAndDeletionsReachKelm) {
    // The concert's start is given in UTC, so it lands at 1800 in Kelm only when the local zone is
    // UTC too.
    const InUtc utc;
    phone_replaces("calendar", file_with("calendar", "Dentist"), "DTSTART:20250310T100000",
                   "DTSTART:20250312T083000");
    phone_removes("calendar", file_with("calendar", "Pay rent"));
    phone_writes("calendar", "phone-1.ics",
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:phone-1\r\n"
                 "DTSTAMP:20250301T000000Z\r\nDTSTART:20250320T180000Z\r\nDTEND:20250320T190000Z\r\n"
                 "SUMMARY:Concert\r\nLOCATION:Hall\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // The number also gets a TYPE, for which Kelm's card has no place; the card must still take
    // the new number into its sixth line.
    phone_replaces("contacts", file_with("contacts", "Adams"), "TEL:555-0101", "TEL;TYPE=CELL:555-0199");
    const sync::Outcome o = run();
    const sync::Tally& t = o.tallies.at("calendar");
    EXPECT_EQ(t.added_here, 1) << said;
    EXPECT_EQ(t.changed_here, 1);
    EXPECT_EQ(t.deleted_here, 1);
    // The item keeps its text and flags; just the date and the time follow the new DTSTART, and
    // 08:30 is stored as 830.
    Record moved = kDentist;
    moved.date = day(2025, 3, 12);
    moved.time = 830;
    const std::vector<Record> march = month(2025, 3);
    // Two remain: the dentist moved to the 12th and the concert of the 20th, while the rent is
    // gone with its file.
    ASSERT_EQ(march.size(), 2u);
    EXPECT_EQ(march[0], moved);
    EXPECT_EQ(march[1].text(), "Concert");
    EXPECT_EQ(march[1].time, 1800);
    EXPECT_EQ(cards(), std::vector<std::string>{"Adams\n1 Elm St\n\n\n\n555-0199"});
    // The phone's file keeps the name the phone gave it; Kelm takes the item over without making a
    // file of its own.
    EXPECT_TRUE(files("calendar").contains("phone-1.ics"));
    EXPECT_FALSE(run().wrote) << said;
    expect_both_sides_equal();
}

TEST_F(Synced, AChangeBeatsADeleteOnEitherSide) {
    // Deleted in Kelm, changed on the phone: it comes back to Kelm as changed.
    write_month(2025, 3, {kRent});
    // No after in the entry: this tells the sync that the record was deleted.
    journal(Kind::kMonthRecord, record_bytes(kDentist), std::nullopt);
    const std::string dentist = file_with("calendar", "Dentist");
    phone_replaces("calendar", dentist, "SUMMARY:Dentist", "SUMMARY:Dentist (moved)");
    // Changed in Kelm, deleted on the phone: it goes back to the phone.
    Record rent = kRent;
    rent.set_text("Pay rent and gas");
    // The vdir still holds the old text at this point, so the file can be found by "Pay rent"
    // below.
    edit_record(2025, 3, kRent, rent);
    // The name is kept because the item must come back under it, not as a new file.
    const std::string rent_file = file_with("calendar", "Pay rent");
    phone_removes("calendar", rent_file);
    run();
    const std::vector<Record> march = month(2025, 3);
    ASSERT_EQ(march.size(), 2u) << said;
    // The dentist's date is earlier, yet it stands second: an item that comes back from the vdir
    // is added after the records already in the month file.
    EXPECT_EQ(march[0], rent);
    EXPECT_EQ(march[1].text(), "Dentist (moved)");
    EXPECT_NE(text_of("calendar", rent_file).find("Pay rent and gas"), std::string::npos);
    EXPECT_FALSE(run().wrote);
    expect_both_sides_equal();
}

TEST_F(Synced, TheSameChangeOnBothSidesIsNoConflict) {
    Record changed = kDentist;
    changed.set_text("Dentist at 10");
    edit_record(2025, 3, kDentist, changed);
    // Both edits end in the same content although they were made apart, so there is nothing to
    // carry and only the state has to take note of it.
    phone_replaces("calendar", file_with("calendar", "Dentist"), "SUMMARY:Dentist", "SUMMARY:Dentist at 10");
    const sync::Outcome o = run();
    EXPECT_EQ(o.tallies.at("calendar").conflicts, 0) << said;
    // Neither side was doubled: the month still holds two records, and the check below finds no
    // extra file.
    EXPECT_EQ(month(2025, 3), (std::vector<Record>{changed, kRent}));
    EXPECT_EQ(files("calendar").size(), 3u);
}

TEST(SyncConflicts, DifferentChangesOnBothSidesFollowTheSetting) {
    // Under keep-both each side ends with two items; under the other settings both sides end with
    // the winner's text alone.
    struct Case {
        sync::Policy policy;
        std::vector<std::string> kelm;   // the descriptions Kelm holds after
        std::vector<std::string> vdir;   // the summaries the vdir holds after
    };
    const Case cases[] = {
        {sync::Policy::kKeepBoth, {"Kelm's", "Phone's"}, {"Kelm's", "Phone's"}},
        {sync::Policy::kLocal, {"Kelm's"}, {"Kelm's"}},
        {sync::Policy::kRemote, {"Phone's"}, {"Phone's"}},
    };
    for (const Case& c : cases) {
        // Fresh folders for each policy, so that no case starts from the state another one left.
        SyncFolders f;
        f.options.policy = c.policy;
        f.write_month(2025, 3, {kDentist});
        f.run();
        Record kelms = kDentist;
        kelms.set_text("Kelm's");
        f.edit_record(2025, 3, kDentist, kelms);
        f.phone_replaces("calendar", f.file_with("calendar", "Dentist"), "SUMMARY:Dentist", "SUMMARY:Phone's");
        const sync::Outcome o = f.run();
        // A conflict is counted and reported also when the policy settles it, so the losing change
        // does not vanish in silence.
        EXPECT_EQ(o.tallies.at("calendar").conflicts, 1) << f.said;
        EXPECT_NE(f.said.find("conflict: \"Kelm's\""), std::string::npos) << f.said;
        std::vector<std::string> kelm, vdir;
        for (const Record& r : f.month(2025, 3)) kelm.emplace_back(r.text());
        // Cuts the value out of the SUMMARY line: 8 is the length of "SUMMARY:", and the value
        // runs to the next CRLF.
        for (const auto& [name, text] : f.files("calendar"))
            vdir.push_back(text.substr(text.find("SUMMARY:") + 8, text.find("\r\n", text.find("SUMMARY:")) - text.find("SUMMARY:") - 8));
        // Records come in file order and vdir files by name, neither of which is the order of the
        // expected lists.
        std::sort(kelm.begin(), kelm.end());
        std::sort(vdir.begin(), vdir.end());
        EXPECT_EQ(kelm, c.kelm);
        EXPECT_EQ(vdir, c.vdir);
        // With both versions kept, the pair must now count as settled; otherwise each run would
        // find the conflict again and add further copies.
        EXPECT_FALSE(f.run().wrote) << f.said;
        f.expect_both_sides_equal();
    }
}

// A file another program put in, whose UID a Kelm item already has, or that
// Kelm cannot represent, stays as it is and is named once.
TEST_F(Synced, FilesKelmCannotKeepAreLeftAloneAndNamedOnce) {
    // The name is taken while one file holds the word; once copy.ics exists, file_with would find
    // two.
    const std::string dentist = file_with("calendar", "Dentist");
    phone_writes("calendar", "copy.ics", text_of("calendar", dentist));
    // The event is valid, but its rule ends after three occurrences, which is what Kelm has no way
    // to store.
    phone_writes("calendar", "counted.ics",
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:counted\r\n"
                 "DTSTAMP:20250301T000000Z\r\nDTSTART:20250320T180000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
                 "SUMMARY:Course\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    phone_writes("calendar", "broken.ics", "BEGIN:VCALENDAR\r\nnot a line\r\n");
    // Kept to show at the end that the copy was not rewritten by any of the runs.
    const std::string copy = text_of("calendar", "copy.ics");
    const sync::Outcome o = run();
    EXPECT_EQ(o.tallies.at("calendar").left_alone, 3);
    for (const char* name : {"copy.ics", "counted.ics", "broken.ics"})
        EXPECT_NE(said.find("left alone: " + std::string(name)), std::string::npos) << said;
    // None of the three files became an item in Kelm.
    EXPECT_EQ(month(2025, 3).size(), 2u);
    run();
    // The files are still there and still unusable, but the state remembers that they were named,
    // so the second run prints nothing.
    EXPECT_EQ(said, "");
    // Deleting the dentist in Kelm removes Kelm's own file. The copy carries the same UID and must
    // survive, since the deletion goes to the file the state knows, not to whatever has that UID.
    write_month(2025, 3, {kRent});
    journal(Kind::kMonthRecord, record_bytes(kDentist), std::nullopt);
    run();
    EXPECT_FALSE(files("calendar").contains(dentist));
    EXPECT_EQ(text_of("calendar", "copy.ics"), copy);
    EXPECT_TRUE(files("calendar").contains("counted.ics"));
}

TEST_F(Synced, ALinkInTheVdirIsNeverWrittenThrough) {
    // A separate folder, so that a write through the link would show up outside both synced
    // folders.
    TempFolder outside;
    outside.write_file("victim.ics", "untouched");
    const std::string name = file_with("calendar", "Dentist");
    phone_removes("calendar", name);
    // The link takes the exact name of the dentist's file, which is where the edit below would be
    // written.
    std::filesystem::create_symlink(outside.path() / "victim.ics", vdir.path() / "calendar" / name);
    Record changed = kDentist;
    changed.set_text("Dentist at 11");
    edit_record(2025, 3, kDentist, changed);
    run();
    EXPECT_NE(said.find("left alone: " + name + " (not a plain file)"), std::string::npos) << said;
    // The target keeps its bytes, and the next check shows that the link was not replaced by a
    // plain file either.
    EXPECT_EQ(outside.read_file("victim.ics"), (std::vector<std::uint8_t>{'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'}));
    EXPECT_TRUE(std::filesystem::is_symlink(vdir.path() / "calendar" / name));
}

// Neither the sync nor the one-way copy of export --vdir goes through a link
// to another folder: a vdir or a collection folder that is one is refused,
// a link in place of Kelm's file is left alone; what lies outside is untouched.
TEST(SyncLinks, NeitherRunWritesThroughALink) {
    namespace fs = std::filesystem;
    // Each case puts a link in place after a first sync. One with a text in `refused` must stop
    // the whole run; one without must leave the link alone and go on.
    struct Case {
        const char* what;
        std::function<void(SyncFolders&, const TempFolder& outside)> setup;
        const char* refused;  // nullptr: the run goes on without the link
    };
    // Every file under a folder with its text.
    const auto listing = [](const TempFolder& folder) {
        // Compares names and contents, not times, so a file added, removed or changed outside
        // shows up.
        std::map<std::string, std::vector<std::uint8_t>> out;
        for (const auto& e : fs::recursive_directory_iterator(folder.path()))
            if (e.is_regular_file()) out[fs::relative(e.path(), folder.path()).string()] = folder.read_file(fs::relative(e.path(), folder.path()).string());
        return out;
    };
    const Case cases[] = {
        {"the vdir a link to another folder",
         [](SyncFolders& f, const TempFolder& outside) {
             // The other folder gets a full copy of the synced vdir, so the link is the one thing
             // that can cause the refusal.
             fs::copy(f.vdir.path(), outside.path() / "vdir", fs::copy_options::recursive);
             fs::create_directory_symlink(outside.path() / "vdir", f.data.path() / "vdir-link");
             // The path ends in a slash, which makes the system resolve the link instead of
             // looking at the link itself; the refusal must come all the same.
             f.options.vdir = f.data.path() / "vdir-link/";
         },
         "vdir-link is a symbolic link"},
        {"its calendar folder a link",
         [](SyncFolders& f, const TempFolder& outside) {
             // The real collection folder now lies outside and the link leads to it, so its files
             // would be found and written as usual if the link were followed.
             fs::rename(f.vdir.path() / "calendar", outside.path() / "calendar");
             fs::create_directory_symlink(outside.path() / "calendar", f.vdir.path() / "calendar");
         },
         "calendar is a symbolic link"},
        {"a link in place of Kelm's file",
         [](SyncFolders& f, const TempFolder& outside) {
             outside.write_file("victim.ics", "untouched");
             const std::string name = f.file_with("calendar", "Dentist");
             f.phone_removes("calendar", name);
             fs::create_symlink(outside.path() / "victim.ics", f.vdir.path() / "calendar" / name);
         },
         nullptr},
    };
    // Three cases in two modes give six runs. The first sync in each is two-way; the mode is set
    // just before the run under test.
    for (const bool one_way : {false, true})
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (one_way ? ", export --vdir" : ", sync");
            SyncFolders f;
            TempFolder outside;
            f.write_month(2025, 3, {kDentist, kRent});
            f.run();
            c.setup(f, outside);
            Record changed = kDentist;
            changed.set_text("Dentist at 11");
            // Gives the run something to write to the dentist's file; without a pending change an
            // untouched target would prove nothing.
            f.edit_record(2025, 3, kDentist, changed);
            // Taken after the setup and the edit, so that the changes the test makes itself do not
            // count as the run's.
            const auto before = f.times();
            const auto outside_before = listing(outside);
            f.options.one_way = one_way;
            if (c.refused) {
                try {
                    f.run();
                    ADD_FAILURE() << what << ": not refused";
                } catch (const sync::Refused& e) {
                    EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << what << ": " << e.what();
                }
                // A refusal stops the run before any write, in either folder. The case that goes
                // on is not held to this, as such a run may still update its state.
                EXPECT_EQ(f.times(), before) << what;
            } else {
                f.run();
                EXPECT_NE(f.said.find("(not a plain file)"), std::string::npos) << what << ": " << f.said;
            }
            EXPECT_EQ(listing(outside), outside_before) << what;
        }
}

TEST(SyncTwoFolders, TwoKelmFoldersInOneCollectionKeepEachOthersItems) {
    SyncFolders a, b;
    // Both data folders now share one vdir; b's own vdir folder stays empty.
    b.options.vdir = a.vdir.path();
    a.write_month(2025, 3, {kDentist});
    b.write_month(2025, 3, {kRent});
    b.write_cards({kAdams});
    // Three runs are needed. The first puts a's dentist in the vdir, the second takes it into b
    // and adds b's rent and card, and the third brings those two to a.
    a.run();
    b.run();
    a.run();
    EXPECT_EQ(a.month(2025, 3).size(), 2u) << a.said;
    EXPECT_EQ(b.month(2025, 3).size(), 2u) << b.said;
    EXPECT_EQ(a.cards(), std::vector<std::string>{kAdams});
    EXPECT_EQ(a.files("calendar").size(), 2u);
    // A deletion in one folder reaches the other; nothing else goes.
    b.write_month(2025, 3, {kDentist});
    b.journal(Kind::kMonthRecord, record_bytes(kRent), std::nullopt);
    // b removes the file from the shared vdir, and a then finds it gone and unchanged in its own
    // folder, so it deletes the rent too.
    b.run();
    a.run();
    EXPECT_EQ(a.month(2025, 3), std::vector<Record>{kDentist});
    EXPECT_EQ(a.files("calendar").size(), 1u);
    a.expect_both_sides_equal();
    b.expect_both_sides_equal();
}

// Each guard refuses the whole run with its reason, and nothing is written.
TEST(SyncGuards, RefuseAndWriteNothing) {
    // A setup that puts the folders in a bad state after a first sync, and the part of the reason
    // that the refusal must contain.
    struct Case {
        const char* what;
        std::function<void(SyncFolders&)> setup;
        const char* reason;
    };
    // The first three leave a data file that cannot be used: taken as empty, its items would look
    // deleted. The size named for the card file is 20000 letters and three closing NULs. The
    // others make many items disappear at once, from one side or the other.
    const Case cases[] = {
        {"a month file that is a named pipe",
         [](SyncFolders& f) { ::mkfifo((f.data.path() / "APR25.MON").c_str(), 0600); }, "cannot read APR25.MON"},
        {"a month file that is a broken link",
         [](SyncFolders& f) { std::filesystem::create_symlink("/nonexistent/MAY25.MON", f.data.path() / "MAY25.MON"); },
         "cannot read MAY25.MON"},
        {"a card file longer than the store",
         [](SyncFolders& f) { f.data.write_file("ROLODISK.MRT", std::string(20000, 'x') + std::string(3, '\0')); },
         "ROLODISK.MRT holds 20003 bytes"},
        {"a data folder emptied under its state",
         [](SyncFolders& f) {
             // These are all the data files the loop below wrote. The .kelm folder stays, so the
             // state still knows the items.
             for (const char* name : {"MAR25.MON", "PERPETS.MRT", "ROLODISK.MRT"}) std::filesystem::remove(f.data.path() / name);
         },
         "holds no Kelm files, but the sync state holds Kelm's items"},
        {"an empty data folder beside a vdir of Kelm's",
         [](SyncFolders& f) {
             // Without .kelm no state tells of an earlier sync, so the sign that something was
             // lost has to come from the vdir's own files.
             std::filesystem::remove_all(f.data.path() / ".kelm");
             for (const char* name : {"MAR25.MON", "PERPETS.MRT", "ROLODISK.MRT"}) std::filesystem::remove(f.data.path() / name);
         },
         "holds no Kelm files, but the vdir holds Kelm's items"},
        {"the vdir's folder gone", [](SyncFolders& f) { std::filesystem::remove_all(f.vdir.path() / "calendar"); },
         "calendar is gone"},
        {"most items deleted in the vdir",
         [](SyncFolders& f) {
             // Removes the eight numbered items and leaves the dentist and the weekly item: 8 of
             // 10.
             for (const auto& [name, text] : f.files("calendar"))
                 if (text.find("Item") != std::string::npos) f.phone_removes("calendar", name);
         },
         "would delete 8 of 10 items in the data folder"},
        {"most items deleted in the data folder",
         [](SyncFolders& f) {
             f.write_month(2025, 3, {kDentist});
             // Only one of the eight deletions is journalled. The guard must count all of them,
             // since the other seven are just as absent from the month file.
             f.journal(Kind::kMonthRecord, record_bytes(item(day(2025, 3, 1), 900, "Item 1")), std::nullopt);
         },
         "would delete 8 of 10 items in the vdir"},
    };
    for (const Case& c : cases) {
        SyncFolders f;
        std::vector<Record> march;
        // Eight numbered items, the dentist and the weekly one make the ten that the last two
        // reasons name.
        for (int i = 1; i <= 8; ++i) march.push_back(item(day(2025, 3, i), 900, "Item " + std::to_string(i)));
        march.push_back(kDentist);
        f.write_month(2025, 3, march);
        f.write_perpetuals({kStandup});
        f.write_cards({kAdams});
        f.run();
        c.setup(f);
        // Taken after the setup, so the comparison shows the refused run's writes alone.
        const auto before = f.times();
        try {
            f.run();
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const sync::Refused& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what() << "\n" << f.said;
        }
        // Covers the data folder with its state and journal, and the vdir: a refused run can be
        // repeated once the cause is gone, as it used up nothing.
        EXPECT_EQ(f.times(), before) << c.what;
    }
}

TEST(SyncGuards, ForceDeletesWhatTheGuardListed) {
    SyncFolders f;
    std::vector<Record> march;
    for (int i = 1; i <= 7; ++i) march.push_back(item(day(2025, 3, i), 900, "Item " + std::to_string(i)));
    f.write_month(2025, 3, march);
    f.run();
    // The loop goes over a map made before the first removal, so removing the files does not
    // disturb it.
    for (const auto& [name, text] : f.files("calendar")) f.phone_removes("calendar", name);
    EXPECT_THROW(f.run(), sync::Refused);
    // The list is printed before the refusal, so the user can read which items --force would take.
    // The date is month, day, year.
    EXPECT_NE(f.said.find("would delete in the data folder: \"Item 3\" 03/03/25"), std::string::npos) << f.said;
    // The refusal left the month as it was, record for record.
    EXPECT_EQ(f.month(2025, 3), march);
    f.run(true);
    // With force the same plan is carried out, and the month holds nothing afterwards.
    EXPECT_TRUE(f.month(2025, 3).empty());
}

// The state's own vdir emptied of the synced items (a collection emptied on
// the server): the refusal says what --force would delete; --new-vdir puts
// the items back there under their UIDs, deleting nothing.
TEST(SyncGuards, AVdirHoldingNoneOfTheSyncedItemsIsRefused) {
    SyncFolders f;
    f.write_month(2025, 3, {kDentist, kRent});
    f.run();
    // The names with their texts, to compare with what --new-vdir writes later.
    const auto synced = f.files("calendar");
    for (const auto& [name, text] : synced) f.phone_removes("calendar", name);
    const auto before = f.times();
    try {
        f.run();
        ADD_FAILURE() << "not refused";
    } catch (const sync::Refused& e) {
        // The refusal must give the number of items and both ways on, with what each would do to
        // them.
        for (const char* said : {"holds none of the 2 items synced with it",
                                 "--force would delete the 2 items in the data folder", "--new-vdir would keep them"})
            EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << said << " not in: " << e.what();
    }
    EXPECT_NE(f.said.find("calendar: would delete in the data folder: \"Pay rent\""), std::string::npos) << f.said;
    EXPECT_EQ(f.times(), before);

    // The two ways on exclude each other in one folder: after --force there is nothing left to put
    // back. So --new-vdir is tried on a copy and --force on the original.
    SyncFolders copy;
    copy.copy_from(f);
    copy.options.new_vdir = true;
    // The entries whose files are missing are not read as deletions here; both items go out to the
    // vdir again.
    EXPECT_EQ(copy.run().tallies.at("calendar").added_there, 2) << copy.said;
    // Same file names and same texts as before the vdir was emptied, so other devices meet the old
    // UIDs and not new items.
    EXPECT_EQ(copy.files("calendar"), synced);
    copy.options.new_vdir = false;
    // Once the items are back, a plain run has nothing to do and is no longer refused.
    EXPECT_FALSE(copy.run().wrote) << copy.said;

    f.run(true);
    EXPECT_TRUE(f.month(2025, 3).empty());
}

// What the state records of the vdir it was synced with.
std::optional<std::string> vdir_of_state(const SyncFolders& f) { return sync::State(f.data.path()).vdir(); }

// Runs and returns the reason of the refusal. When the run goes through it returns a text that
// holds none of the expected words, so the caller's check fails with a readable message.
std::string refusal(SyncFolders& f, bool force = false) {
    try {
        f.run(force);
    } catch (const sync::Refused& e) {
        return e.what();
    }
    return "not refused";
}

// Another account's event. Its start has neither a zone nor a Z, so it is local time.
const std::string kConcert =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:theirs\r\n"
    "DTSTAMP:20250301T000000Z\r\nDTSTART:20250320T180000\r\nSUMMARY:Concert\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// A book exported to one vdir, then pointed at another (an empty one, one of
// another account's, one without its folders): refused, naming both, with
// --force no way on; --new-vdir deletes nothing on either side, and an item
// the other vdir already holds is matched by its content, not doubled.
TEST(SyncVdir, AnotherVdirIsRefusedAndTakenOnPurposeDeletingNothing) {
    // The book and the number of files are what must be there after --new-vdir. In the last case
    // the other vdir's dentist is matched, so three files hold the concert, the dentist and the
    // rent, not four.
    struct Case {
        const char* what;
        bool one_way;  // export --vdir
        std::function<void(const std::filesystem::path&, const SyncFolders&)> make;  // the other vdir
        std::vector<std::string> book;  // the texts of March after --new-vdir
        std::size_t files;              // the other vdir's calendar files after
    };
    const auto folders = [](const std::filesystem::path& v, const SyncFolders&) {
        std::filesystem::create_directories(v / "calendar");
        std::filesystem::create_directories(v / "contacts");
    };
    const Case cases[] = {
        {"an empty vdir", false, folders, {"Dentist", "Pay rent"}, 2},
        {"an empty vdir, export --vdir", true, folders, {"Dentist", "Pay rent"}, 2},
        {"no folders at all", false, [](const std::filesystem::path&, const SyncFolders&) {}, {"Dentist", "Pay rent"}, 2},
        {"another account's, with the dentist too", false,
         [&](const std::filesystem::path& v, const SyncFolders& f) {
             folders(v, f);
             std::ofstream(v / "calendar" / "theirs.ics") << kConcert;
             std::string dentist = f.text_of("calendar", f.file_with("calendar", "Dentist"));
             // Replaces the value of the UID up to the line's end and leaves the rest, so the file
             // is the same appointment under an identity the state does not know. It can then be
             // matched by its content alone.
             const std::size_t uid = dentist.find("UID:");
             dentist.replace(uid, dentist.find("\r\n", uid) - uid, "UID:their-dentist");
             std::ofstream(v / "calendar" / "their-dentist.ics") << dentist;
         },
         {"Concert", "Dentist", "Pay rent"}, 3},
    };
    for (const Case& c : cases) {
        const InUtc utc;
        SyncFolders f;
        f.options.one_way = true;  // the vdir made by export --vdir
        f.write_month(2025, 3, {kDentist, kRent});
        f.write_cards({kAdams});
        f.run();
        const auto first = f.files("calendar");
        TempFolder other;
        // The path itself is not made here: the case without folders starts with a vdir that does
        // not exist.
        const std::filesystem::path v2 = other.path() / "v2";
        c.make(v2, f);
        // From here files(), text_of() and times() look at the other vdir, as they follow the
        // options; the first one is looked at again at the end.
        f.options.vdir = v2;
        f.options.one_way = c.one_way;
        const auto before = f.times();
        const auto other_before = std::filesystem::exists(v2 / "calendar") ? f.files("calendar") : decltype(first){};
        // Unlike the guards against many deletions, this refusal does not give way to force.
        for (const bool force : {false, true}) {
            const std::string refused = refusal(f, force);
            // Both places are named in the form the state stores them, so the user can see which
            // one the folder belongs to.
            for (const std::string& said : {sync::State::vdir_identity(v2), sync::State::vdir_identity(f.vdir.path()),
                                            std::string("is not the vdir this data folder was synced with"),
                                            std::string("--new-vdir")})
                EXPECT_NE(refused.find(said), std::string::npos) << c.what << ": " << said << " not in: " << refused;
            // As force would not help, the message must not suggest it.
            EXPECT_EQ(refused.find("--force"), std::string::npos) << c.what << ": " << refused;
            EXPECT_EQ(f.times(), before) << c.what;
        }

        f.options.new_vdir = true;
        const sync::Outcome o = f.run();
        // The state's entries describe files of the first vdir. Were they applied to this one,
        // their absence would read as deletions and empty the book.
        EXPECT_EQ(o.tallies.at("calendar").deleted_here + o.tallies.at("calendar").deleted_there, 0) << c.what;
        std::vector<std::string> book;
        for (const Record& r : f.month(2025, 3)) book.emplace_back(r.text());
        std::sort(book.begin(), book.end());
        EXPECT_EQ(book, c.book) << c.what << ": " << f.said;
        EXPECT_EQ(f.cards(), std::vector<std::string>{kAdams}) << c.what;
        EXPECT_EQ(f.files("calendar").size(), c.files) << c.what << ": " << f.said;
        EXPECT_EQ(f.files("contacts").size(), 1u) << c.what;
        // What the other vdir held before is kept byte for byte, also the dentist that is now
        // matched with Kelm's item.
        for (const auto& [name, text] : other_before) EXPECT_EQ(f.text_of("calendar", name), text) << c.what;
        // The new vdir is recorded in the state, and that is why the next plain run is accepted.
        EXPECT_EQ(vdir_of_state(f), sync::State::vdir_identity(v2)) << c.what;
        f.options.new_vdir = false;
        EXPECT_FALSE(f.run().wrote) << c.what << ": " << f.said;
        // Left out for the one-way case, since such a copy does not bring the vdir's items into
        // the data folder.
        if (!c.one_way) f.expect_both_sides_equal();
        // The first vdir is left as it was, and is now the other one.
        f.options.vdir = f.vdir.path();
        // The switch did not reach back into the first vdir: no file there was removed or changed.
        EXPECT_EQ(f.files("calendar"), first) << c.what;
        EXPECT_NE(refusal(f).find("is not the vdir"), std::string::npos) << c.what;
    }
}

// The vdir moved, or copied, elsewhere while both sides changed: refused,
// naming its old place as gone; --new-vdir keeps the entries whose UID is
// found there (also in a file renamed), so each change is carried in place
// under its UID and nothing doubles; what is missing on one side is carried
// to it, never deleted from the other.
TEST(SyncVdir, AMovedVdirKeepsTheEntriesFoundThere) {
    namespace fs = std::filesystem;
    // Moved and copied differ in one thing, whether the old place still exists, and the refusal
    // has to tell them apart.
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "copied" : "moved");
        const InUtc utc;
        SyncFolders f;
        f.write_month(2025, 3, {kDentist, kRent});
        f.write_perpetuals({kStandup});
        f.write_cards({kAdams});
        f.run();
        const auto synced = f.files("calendar");
        const std::string dentist = f.file_with("calendar", "Dentist"), rent = f.file_with("calendar", "Pay rent"),
                          standup = f.file_with("calendar", "Standup");
        TempFolder elsewhere;
        const fs::path moved = elsewhere.path() / "moved";
        // The copy leaves the first vdir standing with the same UIDs; the rename leaves nothing at
        // the path the state names.
        if (copied)
            fs::copy(f.vdir.path(), moved, fs::copy_options::recursive);
        else
            fs::rename(f.vdir.path(), moved);
        f.options.vdir = moved;
        Record rent_and_gas = kRent;
        rent_and_gas.set_text("Pay rent and gas");
        // Four differences are waiting at once: the rent edited in Kelm, the dentist edited in the
        // vdir, the weekly item's file renamed, and the card's file removed.
        f.edit_record(2025, 3, kRent, rent_and_gas);
        f.phone_replaces("calendar", dentist, "SUMMARY:Dentist", "SUMMARY:Dentist (moved)");
        fs::rename(moved / "calendar" / standup, moved / "calendar" / "standup.ics");
        f.phone_removes("contacts", f.file_with("contacts", "Adams"));
        const auto before = f.times();
        const std::string refused = refusal(f);
        EXPECT_NE(refused.find(sync::State::vdir_identity(moved) + " is not the vdir"), std::string::npos) << refused;
        // The words about the old place must appear exactly when it no longer exists.
        EXPECT_EQ(refused.find("which is gone") != std::string::npos, !copied) << refused;
        EXPECT_EQ(f.times(), before);

        f.options.new_vdir = true;
        const sync::Outcome o = f.run();
        const sync::Tally& t = o.tallies.at("calendar");
        // The dentist comes here and the rent goes there, one change each. The renamed file counts
        // as neither added nor deleted, because it is found by its UID.
        EXPECT_EQ(t.changed_here, 1) << f.said;
        EXPECT_EQ(t.changed_there, 1) << f.said;
        EXPECT_EQ(t.added_here + t.added_there + t.deleted_here + t.deleted_there, 0) << f.said;
        // The card's file is not in the new place, so its entry is dropped and the card written
        // out again. In a plain run the missing file would have deleted the card in Kelm.
        EXPECT_EQ(o.tallies.at("contacts").added_there, 1) << f.said;
        Record dentist_moved = kDentist;
        dentist_moved.set_text("Dentist (moved)");
        std::vector<Record> march = f.month(2025, 3);
        // The order in which a run leaves the records in the file is not what is tested here, so
        // they are sorted by date and time first.
        std::sort(march.begin(), march.end(), accountant::before_by_date_and_time);
        EXPECT_EQ(march, (std::vector<Record>{dentist_moved, rent_and_gas}));
        EXPECT_EQ(f.cards(), std::vector<std::string>{kAdams});
        std::set<std::string> names;
        for (const auto& [name, text] : f.files("calendar")) names.insert(name);
        // The rent and the dentist kept their files, and the weekly item was not written a second
        // time under its old name.
        EXPECT_EQ(names, (std::set<std::string>{dentist, rent, "standup.ics"}));
        EXPECT_NE(f.text_of("calendar", rent).find("Pay rent and gas"), std::string::npos);
        f.options.new_vdir = false;
        EXPECT_FALSE(f.run().wrote) << f.said;
        f.expect_both_sides_equal();
        // The renamed file is the weekly item's from now on: an edit in Kelm changes it in place.
        Record later = kStandup;
        later.time = 930;
        f.write_perpetuals({later});
        // The entry gives the sync the old and the new record, so the new time is tied to the item
        // it knows.
        f.journal(Kind::kPerpetual, record_bytes(kStandup), record_bytes(later));
        EXPECT_EQ(f.run().tallies.at("calendar").changed_there, 1) << f.said;
        EXPECT_NE(f.text_of("calendar", "standup.ics").find("T093000"), std::string::npos);
        EXPECT_EQ(f.files("calendar").size(), synced.size());
    }
}

// A state written before it named its vdir takes the vdir of its next run,
// also one that changes nothing else, and from then on refuses another.
TEST_F(Synced, AStateThatNamesNoVdirTakesTheNextRunsVdir) {
    TempFolder elsewhere;
    const std::filesystem::path moved = elsewhere.path() / "moved";
    // The synced folder itself is moved, so the files fit the state and only the path differs.
    std::filesystem::rename(vdir.path(), moved);
    options.vdir = moved;
    {
        // Takes the vdir's row out of the state by hand, which leaves one like those written
        // before the vdir was recorded. The block closes the database before the sync opens it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data.path() / ".kelm/sync.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DELETE FROM meta WHERE key = 'vdir'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Makes sure the row is really gone; otherwise the next run would be refused for another
    // reason than the one tested.
    ASSERT_EQ(vdir_of_state(*this), std::nullopt);
    const auto before = times();
    // Nothing has to be carried, but recording the vdir counts as a write, so this run says it
    // wrote and the next one does not.
    EXPECT_TRUE(run().wrote) << said;
    EXPECT_EQ(vdir_of_state(*this), sync::State::vdir_identity(moved));
    const auto after = times();
    for (const auto& [file, time] : before)
        if (file.find("/.kelm") == std::string::npos) {
            EXPECT_EQ(after.at(file), time) << file;
        }
    EXPECT_FALSE(run().wrote) << said;
    // The path the vdir had at first is now the foreign one and is refused, which shows that the
    // new place has taken hold.
    options.vdir = vdir.path();
    EXPECT_NE(refusal(*this).find("is not the vdir this data folder was synced with"), std::string::npos);
}

TEST_F(Synced, AnEmptyFolderIsFilledFromTheVdirOnlyWhenForced) {
    SyncFolders fresh;
    fresh.options.vdir = vdir.path();
    // No data files and no state, beside a vdir with Kelm's items: this may be a lost data folder
    // as well as a new one, so the user has to say which.
    EXPECT_THROW(fresh.run(), sync::Refused);
    fresh.run(true);
    std::vector<Record> march = fresh.month(2025, 3);
    // The sync adds the items as it finds them in the vdir; sorting makes the comparison
    // independent of that.
    std::sort(march.begin(), march.end(), accountant::before_by_date_and_time);
    EXPECT_EQ(march, (std::vector<Record>{kDentist, kRent}));
    EXPECT_EQ(fresh.cards(), std::vector<std::string>{kAdams});
    // Filling the empty folder took nothing out of the vdir.
    EXPECT_EQ(files("calendar").size(), 3u);
    fresh.expect_both_sides_equal();
}

TEST_F(Synced, ADryRunPrintsThePlanAndWritesNothing) {
    // One change waits on each side, so the plan has a line for both directions.
    write_month(2025, 3, {kRent});
    journal(Kind::kMonthRecord, record_bytes(kDentist), std::nullopt);
    phone_replaces("contacts", file_with("contacts", "Adams"), "TEL:555-0101", "TEL:555-0199");
    const auto before = times();
    options.dry_run = true;
    run();
    EXPECT_NE(said.find("calendar: delete there: \"Dentist\" 03/10/25"), std::string::npos) << said;
    EXPECT_NE(said.find("contacts: change here: card \"Adams\""), std::string::npos) << said;
    // The journal and the state are among the files compared, so the real run afterwards still
    // finds the same work to do.
    EXPECT_EQ(times(), before);
}

// export --vdir: the vdir follows the data folder, which is never written.
TEST_F(Synced, AOneWayCopyNeverChangesTheDataFolder) {
    options.one_way = true;
    const std::string dentist = file_with("calendar", "Dentist");
    // One edit touches the summary, which Kelm holds, and one adds a place, which it does not. The
    // first must be undone and the second kept.
    phone_replaces("calendar", dentist, "SUMMARY:Dentist", "SUMMARY:Dentist (phone)\r\nLOCATION:Main St");
    phone_removes("calendar", file_with("calendar", "Pay rent"));
    phone_writes("calendar", "phone-1.ics",
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:phone-1\r\n"
                 "DTSTAMP:20250301T000000Z\r\nDTSTART:20250320T180000\r\nSUMMARY:Concert\r\nEND:VEVENT\r\n"
                 "END:VCALENDAR\r\n");
    // The raw bytes are compared, so even a rewrite with the same records in another form would
    // show.
    const std::vector<std::uint8_t> march = data.read_file("MAR25.MON");
    run();
    EXPECT_EQ(data.read_file("MAR25.MON"), march);
    const std::string text = text_of("calendar", dentist);
    // The CRLF is part of the search: without it the phone's "Dentist (phone)" would match as well
    // if it were still there.
    EXPECT_NE(text.find("SUMMARY:Dentist\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("LOCATION:Main St"), std::string::npos) << text;
    EXPECT_EQ(files("calendar").size(), 4u);  // the rent made again, the concert left as it is
    EXPECT_FALSE(run().wrote) << said;
}

// What kelm add, kelm card and an import store carries a journal entry of
// nothing to new; the sync treats it exactly as an item found by content:
// each reaches the vdir once, an import of what the phone already holds is
// adopted, not doubled, and an added item edited later keeps its UID.
TEST_F(Synced, AddedAndImportedItemsAreCarriedOnceWithTheirJournalEntries) {
    const InUtc utc;
    const std::string concert =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:phone-1\r\n"
        "DTSTAMP:20250301T000000Z\r\nDTSTART:20250320T180000\r\nSUMMARY:Concert\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // The phone's concert is in the vdir before the import stores the same concert in Kelm, so the
    // two meet in one run with no state entry between them.
    phone_writes("calendar", "phone-1.ics", concert);
    std::ostringstream out, err;
    cli::AddArguments lunch;
    lunch.words = {"2025-03-12", "12:30", "Lunch"};
    ASSERT_EQ(cli::run_add(lunch, data.path(), out, err), 0) << err.str();
    cli::CardArguments baker;
    baker.lines = {"Baker", "2 Oak St"};
    std::istringstream no_input;
    ASSERT_EQ(cli::run_card(baker, data.path(), no_input, out, err), 0) << err.str();
    {
        platform::Files files(data.path(), {});
        // Two imports that differ in one point: the concert is already in the vdir, the dinner is
        // not.
        interchange::ImportRun run;
        run.add({"concert.ics", concert});
        run.add({"dinner.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:d\r\n"
                               "DTSTAMP:20250301T000000Z\r\nDTSTART:20250322T190000\r\nSUMMARY:Dinner\r\n"
                               "END:VEVENT\r\nEND:VCALENDAR\r\n"});
        run.apply(files);
        run.write(files);
    }
    // Reads the journal, and in this test hides the fixture's method of the same name, which
    // appends to it.
    const auto journal = [&] {
        const std::vector<std::uint8_t> bytes = data.read_file(".kelm/journal");
        return std::string(bytes.begin(), bytes.end());
    };
    // One letter for the kind of each entry, and a plus where it has no before, that is, where the
    // item is new.
    std::string kinds;
    for (const storage::Change& c : storage::parse_journal(journal()))
        kinds += static_cast<char>(c.kind) + std::string(c.before ? "" : "+");
    // In the order stored: the lunch, the card, then the imported concert and dinner.
    EXPECT_EQ(kinds, "M+C+M+M+");

    // The same folders without the journal: found by content alone.
    SyncFolders twin;
    // The twin is taken before the sync uses the journal. Its state names its own vdir, so its run
    // is not refused.
    twin.copy_from(*this);
    std::filesystem::remove(twin.data.path() / ".kelm/journal");
    const sync::Outcome o = run();
    const sync::Outcome by_content = twin.run();
    // The journal tells the sync sooner what happened, but the counts must be the same as when the
    // items are found by comparing contents.
    for (const char* collection : {"calendar", "contacts"})
        EXPECT_EQ(sync::summary_line(collection, o.tallies.at(collection)),
                  sync::summary_line(collection, by_content.tallies.at(collection)));
    // The lunch and the dinner go out. The concert is matched with the phone's file, so it counts
    // on neither side.
    EXPECT_EQ(o.tallies.at("calendar").added_there, 2) << said;
    EXPECT_EQ(o.tallies.at("calendar").added_here, 0) << said;
    EXPECT_EQ(o.tallies.at("contacts").added_there, 1) << said;
    // Three from the start, the phone's concert, the lunch and the dinner.
    EXPECT_EQ(files("calendar").size(), 6u);
    EXPECT_EQ(text_of("calendar", "phone-1.ics"), concert);
    // The sync empties the journal once its entries are carried, so no later run applies them
    // again.
    EXPECT_EQ(journal(), "");
    expect_both_sides_equal();
    EXPECT_FALSE(run().wrote) << said;

    // The added item, edited in the organiser, is changed there under its UID.
    const std::string name = file_with("calendar", "Lunch");
    const std::vector<Record> march = month(2025, 3);
    const auto added = std::find_if(march.begin(), march.end(), [](const Record& r) { return r.text() == "Lunch"; });
    ASSERT_NE(added, march.end());
    // The record is taken from the month file rather than built here, since kelm add sets its
    // fields and edit_record looks for an equal record.
    Record later = *added;
    later.time = 1300;
    edit_record(2025, 3, *added, later);
    EXPECT_EQ(run().tallies.at("calendar").changed_there, 1) << said;
    EXPECT_NE(text_of("calendar", name).find("DTSTART:20250312T130000"), std::string::npos) << text_of("calendar", name);
    EXPECT_EQ(files("calendar").size(), 6u);
}

// The organiser hung up in the middle of a change (the entry form clears the
// business flag before it asks): what it saved is journalled, so the sync
// changes the phone's item in place and keeps what only the phone had.
TEST(SyncAfterAHangUp, AChangeSavedByAHangUpKeepsTheUidAndThePhonesProperties) {
    const InUtc utc;
    Harness organiser;
    // Starts as a business appointment; the form below is left just after it has cleared that
    // flag.
    const Record meeting = item(day(1985, 3, 15), 900, "Meeting", kAppointment | accountant::kBusiness);
    organiser.write_file("MAR85.MON", file_image({meeting}));
    organiser.write_readable_config();
    SyncFolders f;
    // The sync now works on the organiser's own folder. The fixture's data folder stays unused, so
    // its helpers for data files would look in the wrong place here.
    f.options.data = organiser.dir();
    f.run();
    const std::string name = f.file_with("calendar", "Meeting");
    // A file Kelm makes is named after its UID, and the four characters cut off are ".ics".
    const std::string uid = "UID:" + name.substr(0, name.size() - 4);
    f.phone_replaces("calendar", name, "SUMMARY:Meeting", "SUMMARY:Meeting\r\nLOCATION:Room 4\r\nDESCRIPTION:Bring the plan");
    // Takes the phone's additions into the state first. Otherwise the change after the hang-up
    // would meet a change in the vdir and count as a conflict.
    f.run();

    organiser.start_at_menu("3/15/85");
    organiser.press({key::kF1, key::kEnter, key::kEnter});  // the day list of today
    organiser.press({key::kLeft, key::kLeft, key::kF6});    // change P/B
    // Makes sure the form is at the question where the flag is already cleared. Hung up at any
    // other place, the run would test something else.
    ASSERT_NE(organiser.row(18).find("Personal/Business >>"), std::string::npos) << organiser.dump();
    organiser.platform().hang_up();
    organiser.settle();
    ASSERT_TRUE(organiser.finished());

    const sync::Outcome o = f.run();
    // One change and no addition: matched by content alone, the altered record could have looked
    // like one item deleted and another one new, and the phone's properties would have gone with
    // the old file.
    EXPECT_EQ(o.tallies.at("calendar").changed_there, 1) << f.said;
    EXPECT_EQ(o.tallies.at("calendar").added_there, 0) << f.said;
    EXPECT_EQ(f.files("calendar").size(), 1u);
    const std::string text = f.text_of("calendar", name);
    // The UID and the phone's two properties are still there, and the kind shows that the cleared
    // flag did reach the vdir.
    for (const std::string& kept : {uid, std::string("LOCATION:Room 4"), std::string("DESCRIPTION:Bring the plan"),
                                    std::string("X-KELM-KIND:PERSONAL")})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " not in\n" << text;
    EXPECT_FALSE(f.run().wrote) << f.said;
}

// An occurrence of a recurring item deleted on one side is the organiser's
// withdrawn marker on the other, and an EXDATE there.
TEST_F(Synced, ADeletedOccurrenceOfARecurringItemIsTheWithdrawnMarker) {
    const std::string standup = file_with("calendar", "Standup");
    // The phone deletes the Monday of 3 March.
    phone_replaces("calendar", standup, "RRULE:", "EXDATE:20250303T090000\r\nRRULE:");
    run();
    // The marker is the weekly record with the date of the one occurrence and the withdrawn
    // status. It lies in that month's file, while the weekly item itself stays unchanged.
    Record marker = kStandup;
    marker.date = day(2025, 3, 3);
    marker.status = accountant::kWithdrawn;
    EXPECT_EQ(month(2025, 3), (std::vector<Record>{kDentist, kRent, marker})) << said;
    // The marker is part of the weekly item and must not get a file of its own.
    EXPECT_EQ(files("calendar").size(), 3u);
    // Kelm deletes the Monday of 10 March (the day list leaves its marker).
    Record second = marker;
    second.date = day(2025, 3, 10);
    // Written without a journal entry: the sync finds the new marker by comparing the item with
    // what it last recorded.
    write_month(2025, 3, {kDentist, kRent, marker, second});
    run();
    EXPECT_NE(text_of("calendar", standup).find("EXDATE:20250310T090000"), std::string::npos)
        << text_of("calendar", standup);
    // The second deletion is added beside the first; the EXDATE that came from the phone stays.
    EXPECT_NE(text_of("calendar", standup).find("EXDATE:20250303T090000"), std::string::npos);
    EXPECT_FALSE(run().wrote);
    expect_both_sides_equal();
}

}  // namespace
}  // namespace kelm::test
