// SPDX-License-Identifier: MIT
// Reminders over an injected clock: which warnings fire at each look, given
// the book as it stands then, the zone in force and the shared fired record.
#include "model/accountant/reminders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>

#include "model/accountant/month_book.h"
#include "platform/files.h"
#include "storage/storage.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace kelm::test {
namespace {

using accountant::Seconds;
using Lines = std::vector<std::string>;

// The zone for the length of a test, put back after it.
class ZoneGuard {
public:
    ZoneGuard() {
        // The value is copied at once, because a later setenv may change the storage that getenv
        // points to. An unset TZ leaves m_saved without a value, so the destructor can tell it
        // from a TZ set to an empty string.
        if (const char* tz = std::getenv("TZ")) m_saved = tz;
    }
    ~ZoneGuard() {
        if (m_saved)
            ::setenv("TZ", m_saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Static, since the zone changes from look to look while one guard restores it at the end of
    // the test. tzset makes the C library take up the new value.
    static void use(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }

private:
    std::optional<std::string> m_saved;
};

// "2026-12-22 13:20" in UTC.
Seconds utc(const char* text) {
    // strptime fills in what the format names, so the seconds keep the 0 from this initialisation.
    std::tm t{};
    ::strptime(text, "%Y-%m-%d %H:%M", &t);
    // timegm reads the fields as UTC whatever TZ says; mktime would shift them by the zone under
    // test.
    return static_cast<Seconds>(::timegm(&t));
}

constexpr calendar::PackedDate dec(int day) { return calendar::pack_date(2026, 12, day); }

// The lead is left out, so warnings for one item at different leads give the same line: with leads
// of 60 and 10, "22 1430 Dentist" is expected at 13:30 and again at 14:20.
std::string line_of(const accountant::Warning& w) {
    return std::to_string(calendar::day_of(w.day)) + " " + std::to_string(w.time) + " " + w.text;
}

Lines lines_of(const std::vector<accountant::Warning>& warnings) {
    Lines out;
    for (const auto& w : warnings) out.push_back(line_of(w));
    return out;
}

// One look: at a moment, in a zone, with the book as it stands then (the
// month file and the perpetual items; nothing when it is as before).
struct Look {
    const char* at;  // UTC
    // Due holds warnings whose moment has come while the item is still ahead; missed holds those
    // whose item has passed. After a look at 14:00, Dentist at 1430 is due if the next look is at
    // 14:27, but missed if it is at 15:00.
    Lines due;
    Lines missed;
    const char* zone = "UTC";
    // No value keeps the book of the look before, while an empty vector deletes its items. The
    // perpetual list below makes no such difference: empty there means unchanged.
    std::optional<std::vector<Record>> book = std::nullopt;
    std::vector<Record> perpetuals = {};
    bool organiser_rang_first = false;  // the organiser rang for the first item just before
};

struct Case {
    const char* name;
    std::vector<Record> book;
    std::vector<Look> looks;
    // The leads in minutes come first, then the hour at which an untimed item is warned of. With
    // leads of 60 and 10, an item at 1600 has warnings at 15:00 and 15:50; a look at 15:55 that
    // finds both newly passed shows one line.
    accountant::ReminderRules rules = {};
    std::vector<Record> perpetuals = {};
};

// With the default lead of ten minutes its warning falls at 14:20.
const Record dentist = item(dec(22), 1430, "Dentist");

TEST(Reminders, EachWarningFiresOnceWhoeverLooks) {
    ZoneGuard guard;
    // On Tuesdays; an appointment, so that it is not carried over as an obligation would be.
    Record weekly = perpetual(accountant::recurrence_code(accountant::Recurrence::kWeekly, 3), "Team", 900);
    weekly.flags = accountant::kAppointment;
    // clang-format off
    const std::vector<Case> cases = {
        {"a normal warning", {dentist}, {
            {"2026-12-22 14:19", {}, {}},
            {"2026-12-22 14:20", {"22 1430 Dentist"}, {}},
            {"2026-12-22 14:25", {}, {}}}},
        {"two in the same minute", {dentist, item(dec(22), 1430, "Call Al")}, {
            {"2026-12-22 14:20", {"22 1430 Dentist", "22 1430 Call Al"}, {}}}},
        {"slept through, the item still ahead: once, late", {dentist}, {
            {"2026-12-22 14:00", {}, {}},
            {"2026-12-22 14:27", {"22 1430 Dentist"}, {}},
            {"2026-12-22 14:28", {}, {}}}},
        {"slept through the item: only the summary", {dentist, item(dec(22), 1445, "Call Al")}, {
            {"2026-12-22 14:00", {}, {}},
            {"2026-12-22 15:00", {}, {"22 1430 Dentist", "22 1445 Call Al"}},
            {"2026-12-22 15:01", {}, {}}}},
        {"twice at the same moment", {dentist}, {
            {"2026-12-22 14:21", {"22 1430 Dentist"}, {}},
            {"2026-12-22 14:21", {}, {}}}},
        {"the organiser rang first", {dentist}, {
            {"2026-12-22 14:21", {}, {}, "UTC", std::nullopt, {}, true}}},
        {"daylight saving starts: ten real minutes before", {item(calendar::pack_date(2026, 3, 29), 305, "Early")}, {
            {"2026-03-28 23:54", {}, {}, "Europe/Berlin"},  // 00:54 CET
            {"2026-03-29 00:55", {"29 305 Early"}, {}, "Europe/Berlin"}}},  // 01:55 CET, ten minutes before 03:05 CEST
        {"daylight saving ends: the hour passed twice rings once", {item(calendar::pack_date(2026, 10, 25), 230, "Late")}, {
            {"2026-10-25 00:20", {"25 230 Late"}, {}, "Europe/Berlin"},  // 02:20 CEST
            {"2026-10-25 01:20", {}, {}, "Europe/Berlin"},               // 02:20 CET
            {"2026-10-25 01:35", {}, {}, "Europe/Berlin"}}},
        {"the zone changes between looks", {item(dec(22), 1500, "Call")}, {
            {"2026-12-22 14:50", {}, {}, "America/New_York"},  // 09:50 there
            {"2026-12-22 19:49", {}, {}, "America/New_York"},
            {"2026-12-22 19:50", {"22 1500 Call"}, {}, "America/New_York"},
            {"2026-12-22 13:50", {}, {}, "Europe/Berlin"}}},  // 14:50 in Berlin: fired already
        {"an item moved between looks: its warning goes with it", {dentist}, {
            {"2026-12-22 14:00", {}, {}},
            {"2026-12-22 14:20", {}, {}, "UTC", std::vector<Record>{item(dec(22), 1600, "Dentist")}},
            {"2026-12-22 15:50", {"22 1600 Dentist"}, {}}}},
        {"an item deleted between looks: no warning, no summary", {dentist}, {
            {"2026-12-22 14:00", {}, {}},
            {"2026-12-22 14:20", {}, {}, "UTC", std::vector<Record>{}},
            {"2026-12-22 15:00", {}, {}}}},
        {"a perpetual item's occurrence, and one withdrawn", {}, {
            {"2026-12-22 08:50", {"22 900 Team"}, {}},
            {"2026-12-29 08:50", {}, {}, "UTC", std::vector<Record>{item(dec(29), 900, "Team", accountant::kAppointment, accountant::kWithdrawn)}}},
         {}, {weekly}},
        {"several lead times, each a warning; passed together, one", {dentist, item(dec(22), 1600, "Call")}, {
            {"2026-12-22 13:30", {"22 1430 Dentist"}, {}},
            {"2026-12-22 14:20", {"22 1430 Dentist"}, {}},
            {"2026-12-22 15:55", {"22 1600 Call"}, {}}},
         {{60, 10}}},
        {"an untimed item at the hour set; a completed one never", {item(dec(22), 0, "Rent"), item(dec(22), 1430, "Done", 0, accountant::kCompleted)}, {
            {"2026-12-22 08:59", {}, {}},
            {"2026-12-22 09:00", {"22 0 Rent"}, {}},
            {"2026-12-22 14:25", {}, {}}},
         {{10}, 9}},
        {"a lead across midnight", {item(dec(23), 5, "Night train")}, {
            {"2026-12-22 23:55", {"23 5 Night train"}, {}}}},
        {"an obligation carried over is warned of on each day that shows it", {item(dec(21), 900, "Pay")}, {
            {"2026-12-21 08:50", {"21 900 Pay"}, {}},
            {"2026-12-22 08:50", {"22 900 Pay"}, {}}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A fresh folder starts the case with an empty fired record. The looks of one case share
        // the folder, and its files are what carries the fired warnings from one look to the next.
        TempFolder folder;
        std::vector<Record> book = c.book;
        std::vector<Record> perpetuals = c.perpetuals;
        std::map<std::string, std::vector<Record>> months;
        for (std::size_t n = 0; n < c.looks.size(); ++n) {
            const Look& look = c.looks[n];
            // The zone has to be in force before the local day is worked out: 2026-03-28 23:54 UTC
            // is already the 29th in Berlin.
            ZoneGuard::use(look.zone);
            if (look.book) book = *look.book;
            if (!look.perpetuals.empty()) perpetuals = look.perpetuals;
            // Every month file written before is written again, emptied when its items are gone.
            for (auto& [name, records] : months) records.clear();
            for (const Record& r : book)
                months[accountant::MonthBook::file_name(calendar::year_of(r.date), calendar::month_of(r.date))]
                    .push_back(r);
            for (const auto& [name, records] : months) folder.write_file(platform::file_name_of(name), file_image(records));
            folder.write_file("PERPETS.MRT", file_image(perpetuals));

            const Seconds now = utc(look.at);
            const calendar::PackedDate today = accountant::local_time_of(now).day;
            if (look.organiser_rang_first) {
                // This claim plays the other program and must be stored before the fired record is
                // opened below, so that this round finds the warning taken. Its lead of 10 has to
                // equal the rule's, since the lead is part of what identifies a warning.
                EXPECT_TRUE(accountant::claim_warning(folder.path(), {today, book[0].time, 10, std::string(book[0].text())}));
            }
            platform::Files files(folder.path(), {});
            storage::Storage storage(files);
            // The warnings reach beyond today: at 23:55 on the 22nd, the item at five past
            // midnight on the 23rd is due.
            const auto warnings = accountant::warnings_around(storage, today, c.rules);
            accountant::FiredRecord fired = accountant::FiredRecord::open(folder.path());
            const accountant::Round round = accountant::take_round(warnings, fired, now);
            // Saving before the next look is what stops a second firing, as the record is opened
            // anew each time. The date passed is the oldest day kept, here yesterday.
            if (fired.changed()) fired.save(accountant::day_before(today));
            EXPECT_EQ(lines_of(round.due), look.due) << c.name << ", look " << n + 1 << " at " << look.at;
            EXPECT_EQ(lines_of(round.missed), look.missed) << c.name << ", look " << n + 1 << " at " << look.at;
        }
    }
}

// The record is the folder's own file: a second program reads what the first
// wrote, old days are trimmed, and lines it cannot read are passed over.
TEST(Reminders, TheFiredRecordIsSharedTrimmedAndReadWithCare) {
    ZoneGuard guard;
    ZoneGuard::use("UTC");
    TempFolder folder;
    // 0x82 is é in the DOS code pages 437 and 850. The fired file is UTF-8, so the same text is
    // looked for there as Café.
    const accountant::Warning old{dec(1), 900, 10, "Old"}, today{dec(22), 1430, 10, "Caf\x82"};
    {
        accountant::FiredRecord fired = accountant::FiredRecord::open(folder.path());
        fired.add(old);
        fired.add(today);
        // The bound is the old warning's own day, so this save keeps it and the later trimming has
        // something to remove.
        fired.save(dec(1));
    }
    // The warning is already in the file, so the claim fails. With 60 in place of 10, the next
    // claim is for a different warning.
    EXPECT_FALSE(accountant::claim_warning(folder.path(), today));
    EXPECT_TRUE(accountant::claim_warning(folder.path(), {dec(22), 1430, 60, "Caf\x82"})) << "another lead";
    EXPECT_FALSE(accountant::FiredRecord::open(folder.path()).has(old)) << "the days before yesterday are trimmed";
    const std::vector<std::uint8_t> bytes = folder.read_file(".kelm/fired");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("Old"), std::string::npos) << text;
    // A line holds the day as yyyymmdd, the time, the lead in minutes and then the text.
    EXPECT_NE(text.find("20261222 1430 10 Café\n"), std::string::npos) << text;

    // The added lines are one without numbers, a day split by blanks, a checked line with an
    // unusable value and an impossible date. The good lines before them still count, and checked
    // stays unset.
    folder.write_file(".kelm/fired", text + "garbage\n2026 12 22\nchecked x\n99999999 1 1 bad date\n");
    accountant::FiredRecord fired = accountant::FiredRecord::open(folder.path());
    EXPECT_TRUE(fired.has(today));
    EXPECT_FALSE(fired.checked());
}

}  // namespace
}  // namespace kelm::test
