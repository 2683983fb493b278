// SPDX-License-Identifier: MIT
// The iCalendar export and import: what independent readers accept, the
// occurrences they expand against the organiser's own day lists, the round
// trip through an empty folder, and imports that skip, repeat or fail.
#include "interchange/ical/ical.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "interchange/ical/ical_book.h"
#include "interchange/ical/fields.h"
#include "interchange/ical/text.h"
#include "support/faulty_calls.h"
#include "support/temp_folder.h"
#include "sync/reconcile.h"

namespace kelm::test {
namespace {

using interchange::export_ics;
using interchange::import_ics;
using interchange::ImportFailed;

// A data folder of its own with its files and storage.
struct Folder {
    // files is built on dir's path and storage on files, so this order of declaration is also the
    // order the members need when they are made, and they go away in reverse.
    TempFolder dir;
    platform::Files files{dir.path(), {}};
    storage::Storage storage{files};

    // Every file's bytes by name.
    std::map<std::string, std::vector<std::uint8_t>> snapshot() const {
        // Names are paths relative to the folder, so snapshots of two folders can be compared
        // directly. The walk enters subfolders and takes regular files: an empty directory leaves
        // no trace, while a leftover temporary file or a state folder's files do show up.
        std::map<std::string, std::vector<std::uint8_t>> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file())
                out[std::filesystem::relative(entry.path(), dir.path()).string()] =
                    dir.read_file(std::filesystem::relative(entry.path(), dir.path()).string());
        return out;
    }
};

// A data file's records as sorted byte images: equal when the file holds the same records in any order.
std::vector<std::vector<std::uint8_t>> record_images(const std::vector<std::uint8_t>& file) {
    // Equal records stay as separate images, so a twin that is lost or doubled on the way changes
    // the list; a set would hide it.
    std::vector<std::vector<std::uint8_t>> images;
    for (const Record& r : records_of(file)) {
        std::vector<std::uint8_t> bytes(accountant::kRecordSize);
        r.write_bytes(std::span(bytes).first<accountant::kRecordSize>());
        images.push_back(bytes);
    }
    std::sort(images.begin(), images.end());
    return images;
}

// export --vdir: the one-way copy of the folder's items into the vdir.
void one_way_copy(const Folder& source, const std::filesystem::path& vdir) {
    // What reconcile says goes into a local stream and is dropped, so callers judge the copy by
    // the files it leaves. Although source is const, the run also leaves a .kelm folder among the
    // data, which a caller comparing snapshots has to remove first.
    sync::Options options;
    options.data = source.dir.path();
    options.vdir = vdir;
    options.one_way = true;
    std::ostringstream said;
    sync::reconcile(options, said);
}

std::string calendar_of(const std::string& components) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + components + "END:VCALENDAR\r\n";
}

// Lines passed in need their own CR LF, the last one too, or END:VEVENT would run into it. Tests
// that put several events into one calendar give each its own uid.
std::string event(const std::string& lines, const std::string& uid = "u1") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:19880101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

// GoogleTest makes a fresh fixture for each test, so a test that changes source does not disturb
// the next. text is the export from before the test body and does not follow later changes.
class RichBook : public ::testing::Test {
protected:
    void SetUp() override {
        make_rich_book(source.storage);
        text = export_ics(source.files);
    }
    Folder source;
    std::string text;
};

TEST_F(RichBook, ExportPassesLibicalsParserAndValidator) {
    IcalPtr root(icalparser_parse_string(text.c_str()));
    ASSERT_TRUE(root);
    EXPECT_EQ(icalcomponent_count_errors(root.get()), 0);
    // The check adds error properties to the tree where a component breaks a rule. The errors are
    // therefore counted before it, for the parser alone, and again after it.
    EXPECT_TRUE(icalrestriction_check(root.get()));
    EXPECT_EQ(icalcomponent_count_errors(root.get()), 0) << "the validator's findings";
    for (auto kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT})
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), kind); c;
             c = icalcomponent_get_next_component(root.get(), kind)) {
            EXPECT_TRUE(icalcomponent_get_first_property(c, ICAL_UID_PROPERTY));
            EXPECT_TRUE(icalcomponent_get_first_property(c, ICAL_DTSTAMP_PROPERTY));
        }
}

TEST_F(RichBook, ExportPassesPythonIcalendar) {
    const auto path = source.dir.path() / "book.ics";
    std::ofstream(path, std::ios::binary) << text;
    const std::string script =
        "import sys, icalendar\n"
        "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
        "items = [c for c in cal.walk() if c.name in ('VEVENT', 'VTODO')]\n"
        "assert items and all('UID' in c and 'DTSTAMP' in c for c in items)\n"
        "assert any('RRULE' in c for c in items) and any('EXDATE' in c for c in items)\n"
        "assert any(str(c.get('SUMMARY')) == 'Caf\\u00e9 \\u00bd price, a;b\\\\c' for c in items)\n";
    std::ofstream(source.dir.path() / "check.py") << script;
    // Debian's interpreter, the one its python3-icalendar package serves.
    const std::string command = "/usr/bin/python3 " + (source.dir.path() / "check.py").string() + " " + path.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(RichBook, ExpandedOccurrencesEqualTheDayLists) {
    // set_difference needs both lists in ascending order, which the two helpers must deliver. It
    // respects duplicates: twins shown twice by the organiser but expanded once leave one entry in
    // missing.
    const auto expected = organiser_days(source.storage, 1988, 1989);
    const auto actual = ical_days(text, 1988, 1989);
    std::vector<DayItem> missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    // The appointment flag takes part in the comparison but is not printed. The same line under
    // both headings therefore means that the two sides disagree on that flag.
    auto show = [](const std::vector<DayItem>& items) {
        std::string s;
        for (const auto& [date, time, text, event, done] : items)
            s += calendar::format_date(date) + " " + std::to_string(time) + " " + text + (done ? " (done)" : "") + "\n";
        return s;
    };
    EXPECT_TRUE(missing.empty()) << "shown by the organiser only:\n" << show(missing);
    EXPECT_TRUE(extra.empty()) << "expanded from the export only:\n" << show(extra);
    // Two empty lists would be equal as well, hence a floor; the two years have 366 + 365 = 731
    // days.
    EXPECT_GT(expected.size(), 700u);
}

TEST_F(RichBook, ExportIsTheSameTextEachTime) { EXPECT_EQ(export_ics(source.files), text); }

TEST_F(RichBook, LinesEndInCrLfAndHoldAtMost75Octets) {
    // end - at leaves out the CR LF, as the limit counts octets without the line break. The last
    // line needs its CR LF too, or find gives npos and the test stops.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at " << at;
        EXPECT_LE(end - at, 75u) << text.substr(at, end - at);
        EXPECT_EQ(text.substr(at, end - at).find('\n'), std::string::npos);
        at = end + 2;
    }
}

TEST_F(RichBook, RoundTripThroughAnEmptyFolderKeepsEveryRecord) {
    Folder target;
    const auto report = import_ics(target.files, text, false);
    EXPECT_EQ(report.skipped, 0) << (report.notes.empty() ? "" : report.notes.front());
    EXPECT_EQ(report.cut, 0);
    EXPECT_EQ(report.replaced_characters, 0);
    const auto before = source.snapshot();
    const auto after = target.snapshot();
    std::vector<std::string> before_names, after_names;
    for (const auto& [name, bytes] : before) before_names.push_back(name);
    for (const auto& [name, bytes] : after) after_names.push_back(name);
    // Both maps are ordered by name, so the lists compare directly. Stopping here keeps
    // after.at(name) from throwing for a file the import did not write.
    ASSERT_EQ(after_names, before_names);
    for (const auto& [name, bytes] : before) EXPECT_EQ(record_images(after.at(name)), record_images(bytes)) << name;
}

// Every data file of a folder, record for record (in any order), and the card file byte for byte.
void expect_same_records(const Folder& before, const Folder& after, const std::string& how) {
    const auto a = before.snapshot(), b = after.snapshot();
    std::vector<std::string> names_a, names_b;
    for (const auto& [name, bytes] : a) names_a.push_back(name);
    for (const auto& [name, bytes] : b) names_b.push_back(name);
    ASSERT_EQ(names_b, names_a) << how;
    for (const auto& [name, bytes] : a) {
        if (name == "ROLODISK.MRT")
            EXPECT_EQ(b.at(name), bytes) << how;
        else
            EXPECT_EQ(record_images(b.at(name)), record_images(bytes)) << how << ": " << name;
    }
}

TEST(FullFolder, RoundTripThroughOneFileAndThroughAVdirKeepsEveryRecord) {
    Folder source;
    make_full_folder(source.storage);
    // One file.
    Folder target;
    const auto report = import_ics(target.files, export_ics(source.files), false);
    EXPECT_EQ(report.skipped, 0) << (report.notes.empty() ? "" : report.notes.front());
    EXPECT_EQ(report.no_room, 0);
    // The test copies the card file across itself, so both folders have the same file names and
    // the comparison turns on the calendar records.
    target.dir.write_file("ROLODISK.MRT", source.dir.read_file("ROLODISK.MRT"));
    expect_same_records(source, target, "one file");

    // A vdir, each item a file (the one-way copy of export --vdir), read back as one run.
    Folder out;
    one_way_copy(source, out.dir.path());
    // Snapshots walk into subfolders, so this state would count as files that the imported folder
    // lacks.
    std::filesystem::remove_all(source.dir.path() / ".kelm");  // the copy's state, not a data file
    Folder again;
    interchange::ImportRun run;
    // directory_iterator gives no fixed order, so the files may be added in any sequence; the
    // comparison sorts the records and does not depend on it. All are added before the one apply.
    for (const auto& entry : std::filesystem::directory_iterator(out.dir.path() / "calendar")) {
        const auto bytes = out.dir.read_file("calendar/" + entry.path().filename().string());
        run.add({entry.path().filename().string(), std::string(bytes.begin(), bytes.end())});
    }
    run.apply(again.files);
    EXPECT_EQ(run.total().skipped, 0);
    run.write(again.files);
    again.dir.write_file("ROLODISK.MRT", source.dir.read_file("ROLODISK.MRT"));
    expect_same_records(source, again, "vdir");

    // Markers never show as items of their own in other programs.
    const std::string text = export_ics(source.files);
    // These must be in the export, or the check on cancelled items below would prove nothing about
    // markers. The last two belong together: iCalendar hours end at 23, so 24:00 travels as 23:59
    // with X-KELM-TIME:2400 beside it.
    for (const char* kind : {"EXDATE", "RECURRENCE-ID", "X-KELM-OCCURRENCE:REPLACED", "X-KELM-HIDDEN:",
                             "X-KELM-TIME:2400", "DTSTART:19880410T235900"})
        EXPECT_NE(text.find(kind), std::string::npos) << kind;
    IcalPtr root(icalparser_parse_string(text.c_str()));
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT))
        EXPECT_NE(icalcomponent_get_status(c), ICAL_STATUS_CANCELLED) << icalcomponent_as_ical_string(c);
}

TEST_F(RichBook, ImportingTwiceAddsNothing) {
    Folder target;
    import_ics(target.files, text, false);
    const auto once = target.snapshot();
    const auto again = import_ics(target.files, text, false);
    EXPECT_EQ(again.added, 0);
    // Bytes are compared here, not sorted images: the second import may not even reorder a file's
    // records.
    EXPECT_EQ(target.snapshot(), once);
}

TEST_F(RichBook, DryRunReportsButWritesNothing) {
    Folder target;
    const auto report = import_ics(target.files, text, true);
    // Every perpetual item and every record that is not a marker counts as added.
    int items = 0;
    // Status values up to kCompleted are items and greater ones are markers, so the comparison
    // adds 1 or 0 for a record. PERPETS.MRT is in the snapshot too, which brings in the perpetual
    // items.
    for (const auto& [name, bytes] : source.snapshot())
        for (const Record& r : records_of(bytes)) items += r.status <= accountant::kCompleted;
    EXPECT_EQ(report.added, items);
    EXPECT_GE(items, 20);
    EXPECT_TRUE(target.snapshot().empty());
}

TEST_F(RichBook, FailedSaveLeavesEveryFileAsItWas) {
    Folder target;
    // Storage takes names padded to eight characters, then the extension without a dot: MAR88,
    // three spaces and MON is the file MAR88.MON, whose rename is made to fail below.
    target.storage.save_file("MAR88   MON", file_image({item(calendar::pack_date(1988, 3, 1), 0, "Own item")}));
    FaultyCalls calls;
    calls.fail_on("MAR88.MON", FaultyCalls::Call::kRename, ENOSPC);  // the atomic save of MAR88 fails
    platform::Files faulty(target.dir.path(), {}, calls);
    const auto before = target.snapshot();
    EXPECT_THROW(import_ics(faulty, text, false), ImportFailed);
    // This covers the whole folder: month files saved before the failure must be gone or restored,
    // and no temporary file of the failed save may stay behind.
    EXPECT_EQ(target.snapshot(), before);
}

// The one-way copy (export --vdir) writes one file per item, named by its
// UID; when items leave the book their files go, and a file the copy did not
// write stays, whatever its name.
TEST_F(RichBook, OneWayCopyHoldsOneFilePerItemAndRemovesOnlyItsOwn) {
    Folder out;
    const auto dir = out.dir.path() / "calendar";
    one_way_copy(source, out.dir.path());
    const std::size_t items = interchange::book_items(interchange::book_records(source.files)).size();
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        ++files;
        const std::vector<std::uint8_t> bytes = out.dir.read_file("calendar/" + name);
        IcalPtr root(icalparser_parse_string(std::string(bytes.begin(), bytes.end()).c_str()));
        ASSERT_TRUE(root) << name;
        icalcomponent* first = icalcomponent_get_first_real_component(root.get());
        ASSERT_TRUE(first);
        EXPECT_EQ(std::string(icalcomponent_get_uid(first)) + ".ics", name);
    }
    EXPECT_EQ(files, items);

    // Another program's files, one of them named as Kelm names its own.
    out.dir.write_file("calendar/other.ics", std::string_view("not ours"));
    out.dir.write_file("calendar/kelm-0123456789abcdef.ics", std::string_view("not ours either"));
    // The last record gives both the text to search for and the item to remove, so pop_back has to
    // wait until the search below is over.
    std::vector<Record> fewer = records_of(source.dir.read_file("PERPETS.MRT"));
    // The file of the series removed (its completed occurrences stay, as items of their own).
    std::string series;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::vector<std::uint8_t> bytes = out.dir.read_file("calendar/" + entry.path().filename().string());
        const std::string text(bytes.begin(), bytes.end());
        // Both parts are needed, as a completed occurrence may have the same summary but no RRULE.
        // The search runs on the raw file, so the last perpetual item's text must need no escaping
        // or folding.
        if (text.find("SUMMARY:" + std::string(fewer.back().text())) != std::string::npos &&
            text.find("RRULE:") != std::string::npos)
            series = entry.path().filename().string();
    }
    ASSERT_FALSE(series.empty());
    fewer.pop_back();
    source.storage.save_file("PERPETS MRT", file_image(fewer));
    // Counted anew instead of taking items - 1, as one record fewer need not mean one item fewer.
    const std::size_t left = interchange::book_items(interchange::book_records(source.files)).size();
    one_way_copy(source, out.dir.path());
    EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {})), left + 2);
    EXPECT_TRUE(out.dir.has_file("calendar/other.ics"));
    EXPECT_TRUE(out.dir.has_file("calendar/kelm-0123456789abcdef.ics"));
    EXPECT_FALSE(out.dir.has_file("calendar/" + series)) << "the removed item's file stays";
}

// --- imports of foreign text --------------------------------------------------------

struct RuleCase {
    std::string dtstart;
    std::string rule;
    // List these in ascending order: the test sorts the codes it finds, but not these.
    std::vector<int> codes;       // the perpetual items' recurrence codes
    int dated = 0;                // or how many dated items the series became
    // Written in lower case, because the note is lowered before the search.
    std::string reason = {};      // or why it was skipped
};

TEST(IcalImport, RulesBecomePerpetualItemsOrDatedItemsOrAreSkippedWithTheirReason) {
    using accountant::Recurrence;
    using accountant::recurrence_code;
    const auto weekly = [](int day) { return recurrence_code(Recurrence::kWeekly, day); };
    // What a rule leaves open comes from DTSTART: 7 March 1988 is a Monday, code 2, and
    // BYMONTH=1,7 from that date gives 7 January and 7 July. In the quarterly code the 29th of the
    // second month is 31 + 29 = 60. Rules with COUNT or UNTIL become dated items: UNTIL=19881231
    // gives March to December, ten dates. Every second week gives three with COUNT=3, but is
    // skipped without an end, having no perpetual kind.
    const RuleCase cases[] = {
        {"19880307", "FREQ=DAILY", {recurrence_code(Recurrence::kDaily, 0)}},
        {"19880307", "FREQ=WEEKLY", {weekly(2)}},
        {"19880307", "FREQ=WEEKLY;BYDAY=FR", {weekly(6)}},
        {"19880307", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", {weekly(2), weekly(3), weekly(4), weekly(5), weekly(6)}},
        {"19880331", "FREQ=MONTHLY", {recurrence_code(Recurrence::kMonthly, 31)}},
        {"19880229", "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=29", {recurrence_code(Recurrence::kQuarterly, 60)}},
        {"19880101", "FREQ=MONTHLY;INTERVAL=3", {recurrence_code(Recurrence::kQuarterly, 1)}},
        {"19880229", "FREQ=YEARLY", {accountant::annual_code(2, 29)}},
        {"19880101", "FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=25", {accountant::annual_code(12, 25)}},
        {"19880307", "FREQ=YEARLY;BYMONTH=1,7", {accountant::annual_code(1, 7), accountant::annual_code(7, 7)}},
        {"19880307", "FREQ=DAILY;COUNT=5", {}, 5},
        {"19880307", "FREQ=MONTHLY;UNTIL=19881231", {}, 10},
        {"19880307", "FREQ=WEEKLY;INTERVAL=2;COUNT=3", {}, 3},
        {"19880307", "FREQ=MONTHLY;BYDAY=-1FR;COUNT=2", {}, 2},
        {"19880307", "FREQ=WEEKLY;INTERVAL=2", {}, 0, "interval"},
        {"19880307", "FREQ=MONTHLY;INTERVAL=2", {}, 0, "interval"},
        {"19880307", "FREQ=MONTHLY;BYDAY=1MO", {}, 0, "kelm repeats only"},
        {"19880307", "FREQ=MONTHLY;BYMONTHDAY=-1", {}, 0, "kelm repeats only"},
        {"19880307", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=1", {}, 0, "bysetpos"},
        {"19880307", "FREQ=HOURLY", {}, 0, "within a day"},
        {"19880307", "FREQ=DAILY;COUNT=5000", {}, 0, "more than 1000"},
    };
    for (const RuleCase& c : cases) {
        Folder folder;
        const auto report = import_ics(
            folder.files,
            calendar_of(event("DTSTART;VALUE=DATE:" + c.dtstart + "\r\nRRULE:" + c.rule + "\r\nSUMMARY:x\r\n")),
            false);
        accountant::PerpetualTable table;
        table.load(folder.storage);
        std::vector<int> codes;
        for (const Record& p : table.records()) {
            codes.push_back(p.date);
            // In a perpetual record date holds the recurrence code, and start keeps DTSTART even
            // if the first occurrence is later: the rule for 25 December still starts on 1 January
            // 1988.
            EXPECT_EQ(p.start, *interchange::date_of_text(c.dtstart)) << c.rule;
        }
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, c.codes) << c.rule;
        int dated = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.dir.path()))
            if (entry.path().extension() == ".MON")
                dated += static_cast<int>(records_of(folder.dir.read_file(entry.path().filename().string())).size());
        EXPECT_EQ(dated, c.dated) << c.rule;
        // Records are counted, not events: the one event on five weekdays adds 5.
        EXPECT_EQ(report.added, static_cast<int>(c.codes.size()) + c.dated) << c.rule;
        if (!c.reason.empty()) {
            EXPECT_EQ(report.skipped, 1) << c.rule;
            ASSERT_EQ(report.notes.size(), 1u) << c.rule;
            std::string note = report.notes[0];
            std::transform(note.begin(), note.end(), note.begin(), ::tolower);
            EXPECT_NE(note.find(c.reason), std::string::npos) << note;
        }
    }
}

TEST(IcalImport, ForeignItemsMapToRecords) {
    Folder folder;
    // Items a to d become records. The six skipped are e to h, the journal entry and the component
    // with the malformed name, which does not spoil the rest of the text.
    const std::string text = calendar_of(
        event("DTSTART:19880315T000000\r\nSUMMARY:Midnight is no time\r\n", "a") +
        event("DTSTART:19880315T143000\r\nSUMMARY:Caf\xC3\xA9 \xE2\x82\xAC 1234567890123456789012345\r\n"
              "CATEGORIES:Business,Taxable\r\n",
              "b") +
        "BEGIN:VTODO\r\nUID:c\r\nDTSTAMP:19880101T000000Z\r\nDUE;VALUE=DATE:19880316\r\nSTATUS:COMPLETED\r\n"
        "SUMMARY:Done\r\nEND:VTODO\r\n" +
        event("DTSTART:19880317T120000Z\r\nSUMMARY:In UTC\r\n", "d") +
        event("DTSTART:19881345T120000\r\nSUMMARY:Bad date\r\n", "e") +
        event("DTSTART:19700101\r\nSUMMARY:Too early\r\n", "f") + event("SUMMARY:No date\r\n", "g") +
        event("DTSTART:19880318\r\nSTATUS:CANCELLED\r\nSUMMARY:Cancelled\r\n", "h") +
        "BEGIN:VJOURNAL\r\nUID:j\r\nDTSTAMP:19880101T000000Z\r\nSUMMARY:Diary\r\nEND:VJOURNAL\r\n"
        "BEGIN:VTOD;\r\nUID:k\r\nEND:VTOD;\r\n");
    const auto report = import_ics(folder.files, text, false);
    EXPECT_EQ(report.added, 4);
    EXPECT_EQ(report.skipped, 6);
    EXPECT_EQ(report.cut, 1);
    EXPECT_EQ(report.replaced_characters, 1);  // the euro sign
    const auto records = records_of(folder.dir.read_file("MAR88.MON"));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].time, 0);
    EXPECT_EQ(records[0].flags, accountant::kAppointment);
    // \x82 is é in code page 437, which has no euro sign, hence the question mark. Seven
    // characters stand before the digits and 20 of the 25 digits stay, so 27 are kept; this is the
    // one cut reported.
    EXPECT_EQ(records[1].text(), "Caf\x82 ? 12345678901234567890");
    EXPECT_EQ(records[1].time, 1430);
    EXPECT_EQ(records[1].flags, accountant::kAppointment | accountant::kBusiness | accountant::kTaxable);
    EXPECT_EQ(records[2].status, accountant::kCompleted);
    EXPECT_EQ(records[2].flags, 0);
    // Just the date is checked, as the test sets no zone: noon UTC falls on the 17th for local
    // offsets from -12:00 to just under +12:00, but the local time differs.
    EXPECT_EQ(records[3].date, calendar::pack_date(1988, 3, 17));
}

TEST(IcalImport, ItemsWithoutRoomAreReportedItemByItemAndNothingIsWritten) {
    Folder folder;
    std::string events;
    for (int i = 0; i < 2000; ++i)
        events += event("DTSTART:19880310T0900" + calendar::two_digits(i % 60) + "\r\nSUMMARY:Item " +
                            std::to_string(i) + "\r\n",
                        "u" + std::to_string(i));
    const auto report = import_ics(folder.files, calendar_of(events), false);
    // The month takes 300 items, so 2000 - 300 = 1700 find no room. added counts those that would
    // have fitted: the import returns its report without throwing, yet leaves no month file, as
    // the last check shows.
    EXPECT_EQ(report.added, 300);
    EXPECT_EQ(report.skipped, 1700);
    EXPECT_EQ(report.no_room, 1700);
    EXPECT_EQ(report.notes.size(), 1700u);
    EXPECT_NE(report.notes.back().find("holds 300 items already"), std::string::npos) << report.notes.back();
    EXPECT_FALSE(std::filesystem::exists(folder.dir.path() / "MAR88.MON"));
}

TEST(IcalImport, BadInputFailsAsAWholeAndChangesNoFile) {
    Folder source;
    make_rich_book(source.storage);
    const std::string good = export_ics(source.files);
    // With a fixed seed the engine gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(12);
    std::string noise(5000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // Among these are an export cut in half, 17 MiB without a line break, components opened and
    // not closed, and an event with no calendar around it. Here the import throws, whereas a
    // single unreadable item is skipped and reported.
    const std::string cases[] = {
        "",
        noise,
        "BEGIN:VCALENDAR\r\n" + noise,
        good.substr(0, good.size() / 2),
        std::string(17 << 20, 'A'),
        calendar_of("BEGIN:VEVENT\r\nBEGIN:VEVENT\r\nBEGIN:VTODO\r\n"),
        "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:19880315\r\nEND:VEVENT\r\n",
    };
    for (const std::string& text : cases) {
        Folder folder;
        // Gives the folder something to lose; an import that wiped files would go unnoticed in an
        // empty one.
        folder.storage.save_file("MAR88   MON", file_image({item(calendar::pack_date(1988, 3, 1), 0, "Own")}));
        const auto before = folder.snapshot();
        EXPECT_THROW(import_ics(folder.files, text, false), ImportFailed) << text.substr(0, 80);
        EXPECT_EQ(folder.snapshot(), before) << text.substr(0, 80);
    }
}

// --- text ---------------------------------------------------------------------------

TEST(IcalText, FoldsAt75OctetsWithoutSplittingACharacter) {
    // The pieces take one, two and three octets. SUMMARY: uses 8 of the first line's 75, leaving
    // 67: 33 times é fills 66, and the next would straddle the limit, so that line has to break by
    // octet 74.
    for (const std::string& piece : {std::string("a"), std::string("\xC3\xA9"), std::string("\xE2\x82\xAC")}) {
        for (std::size_t count : {10u, 37u, 38u, 74u, 75u, 76u, 200u}) {
            std::string line = "SUMMARY:";
            for (std::size_t i = 0; i < count; ++i) line += piece;
            const std::string folded = interchange::folded_line(line);
            std::string unfolded;
            std::size_t at = 0;
            while (at < folded.size()) {
                const std::size_t end = folded.find("\r\n", at);
                ASSERT_NE(end, std::string::npos);
                const std::string part = folded.substr(at, end - at);
                EXPECT_LE(part.size(), 75u) << line;
                const std::string content = at == 0 ? part : part.substr(1);
                if (at != 0) {
                    EXPECT_EQ(part[0], ' ');
                }
                ASSERT_FALSE(content.empty());
                // UTF-8 continuation octets have 10 as their top two bits, so a part starting with
                // one means the fold fell inside a character.
                EXPECT_NE(static_cast<unsigned char>(content[0]) & 0xC0, 0x80) << "a split character in " << line;
                unfolded += content;
                at = end + 2;
            }
            EXPECT_EQ(unfolded, line);
        }
    }
}

TEST(IcalText, EveryCodePage437CharacterRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 32; b < 256; ++b) all += static_cast<char>(b);
    const auto back = interchange::one_line_cp437_of_utf8(interchange::utf8_of_cp437(all));
    EXPECT_EQ(back.text, all);
    EXPECT_EQ(back.replaced, 0);
    // The euro sign, the invalid octet FF and the lead octet C3 without its continuation become
    // one question mark each. The broken C3 does not swallow the tab behind it, which turns into a
    // space.
    EXPECT_EQ(interchange::one_line_cp437_of_utf8("\xE2\x82\xAC \xFF\xC3\tx").text, "? ?? x");
}

}  // namespace
}  // namespace kelm::test
