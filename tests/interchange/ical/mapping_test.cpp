// SPDX-License-Identifier: MIT
// The mapping of calendar items into the book's records: what real exports
// hold is read item by item, dates land on the local day and time, and what
// cannot be kept is named with its reason.
#include "interchange/ical/mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "interchange/ical/fields.h"
#include "interchange/import_report.h"

namespace kelm::test {
namespace {

using accountant::Record;
using interchange::CalendarMapping;
using interchange::ImportFailed;

// Sets the process's zone for one test and puts the old one back.
class LocalZone {
public:
    explicit LocalZone(const char* zone) {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // from getenv. The zone belongs to the whole process, and tzset makes the C library take
        // up the new value.
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Runs on leaving the scope, so the zone comes back even when an ASSERT returns early from the
    // test.
    ~LocalZone() {
        if (m_old.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }

private:
    std::string m_old;
};

std::string calendar_of(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// The summary is built in, so cases pass dates and rules. Events made without a uid share u1,
// which is what ties an event with a RECURRENCE-ID to the series before it.
std::string event(const std::string& lines, const std::string& uid = "u1") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:x\r\n" + lines + "END:VEVENT\r\n";
}

// root goes out of scope on return, so the mapping has to hold its own records and notes, with no
// pointers into the parsed tree.
CalendarMapping mapped(const std::string& text) {
    const auto root = interchange::parse_calendar(text);
    return interchange::map_calendar(root.get(), text.size());
}

// "2024-03-05 1900" for each record, or "2024-03-05 -" without a time; a
// marker gets its status after a slash.
std::string shown(const std::vector<Record>& records) {
    std::string out;
    for (const Record& r : records) {
        if (!out.empty()) out += ", ";
        // Times are HHMM numbers without padding, so 9:00 shows as 900. Zero stands for no time,
        // so midnight cannot be told from an item without one.
        out += std::to_string(calendar::year_of(r.date)) + "-" + calendar::two_digits(calendar::month_of(r.date)) +
               "-" + calendar::two_digits(calendar::day_of(r.date)) + " " +
               (r.time ? std::to_string(r.time) : std::string("-"));
        if (r.status > accountant::kCompleted) out += "/" + std::string(interchange::status_name(r.status));
    }
    return out;
}

TEST(IcalMapping, WhatCommonExportsHoldIsReadAndOnlyTheUnreadableItemIsSkipped) {
    LocalZone zone("UTC");
    // X-WR-TIMEZONE names Berlin, yet 10:00Z must show as 1000: a UTC time goes to the reader's
    // zone, set to UTC above, not to the calendar's. The last three events have one unreadable
    // value each, and a bad EXDATE costs the whole series.
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Home\r\nX-WR-CALDESC:\r\n"
        "X-WR-TIMEZONE:Europe/Berlin\r\n" +
        event("DTSTART:20240305T100000Z\r\nDESCRIPTION:\r\nLOCATION:\r\nX-UNKNOWN-THING:1\r\n"
              "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:PT-2H\r\nDESCRIPTION:x\r\nEND:VALARM\r\n",
              "kept") +
        event("DTSTART:2024XX05T100000Z\r\n", "bad-date") + event("DTSTART:20240305\r\nRRULE:FREQ=SOMETIMES\r\n", "bad-rule") +
        event("DTSTART:20240305\r\nRRULE:FREQ=DAILY\r\nEXDATE:garbage\r\n", "bad-exdate") + "END:VCALENDAR\r\n";
    const CalendarMapping m = mapped(text);
    ASSERT_EQ(m.items.size(), 4u);
    EXPECT_EQ(m.items[0].skipped, "");
    EXPECT_EQ(shown(m.items[0].records), "2024-03-05 1000");
    ASSERT_EQ(m.items[0].notes.size(), 1u) << "the malformed alarm is noted, the empty values are not";
    EXPECT_NE(m.items[0].notes[0].find("TRIGGER"), std::string::npos) << m.items[0].notes[0];
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_NE(m.items[i].skipped.find("cannot be read"), std::string::npos) << m.items[i].uid << ": " << m.items[i].skipped;
        EXPECT_TRUE(m.items[i].records.empty() && m.items[i].perpetuals.empty());
    }
}

struct MappingCase {
    std::string what;
    std::string zone;  // the reader's local zone
    std::string body;  // VTIMEZONE blocks and items
    // Written as shown() prints them, over all items of the body in their order. When this and
    // perpetuals are both empty, the first item must be skipped with a reason.
    std::string records;
    std::string markers = {};
    // In the order the mapping gives them; the test does not sort.
    std::vector<std::uint16_t> perpetuals = {};
    int perpetual_time = 0;
};

TEST(IcalMapping, DatesLandOnTheLocalDayAndTimeAsTheBookWouldShowThem) {
    using accountant::Recurrence;
    using accountant::recurrence_code;
    const auto weekly = [](int day) { return recurrence_code(Recurrence::kWeekly, day); };
    // DTEND is the day after the last, so 29 February to 3 March gives three days. 4 March 2024 is
    // a Monday, code 2. COUNT=4 gives the 4th, 11th, 18th and 25th: the EXDATE takes out the 11th,
    // and the override moves the 18th to 14:00, listed last because it comes from a later item. A
    // weekly series without an end stays perpetual instead, and its EXDATE and overrides become
    // markers.
    const MappingCase cases[] = {
        {"all-day over three days", "UTC", event("DTSTART;VALUE=DATE:20240229\r\nDTEND;VALUE=DATE:20240303\r\n"),
         "2024-02-29 -, 2024-03-01 -, 2024-03-02 -"},
        {"all-day of one day", "UTC", event("DTSTART;VALUE=DATE:20240229\r\nDTEND;VALUE=DATE:20240301\r\n"),
         "2024-02-29 -"},
        {"DURATION of two days", "UTC", event("DTSTART;VALUE=DATE:20241231\r\nDURATION:P2D\r\n"),
         "2024-12-31 -, 2025-01-01 -"},
        {"timed over two days", "UTC", event("DTSTART:20240310T180000\r\nDURATION:P1DT2H\r\n"),
         "2024-03-10 1800, 2024-03-11 -"},
        {"timed overnight stays one item", "UTC", event("DTSTART:20240310T220000\r\nDTEND:20240311T020000\r\n"),
         "2024-03-10 2200"},
        {"extra dates without a rule", "UTC",
         event("DTSTART:20240310T090000\r\nRDATE:20240312T090000,20240320T110000\r\n"),
         "2024-03-10 900, 2024-03-12 900, 2024-03-20 1100"},
        {"bounded series less its EXDATE and with its override", "UTC",
         event("DTSTART:20240304T090000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE:20240311T090000\r\n") +
             event("RECURRENCE-ID:20240318T090000\r\nDTSTART:20240318T140000\r\n"),
         "2024-03-04 900, 2024-03-25 900, 2024-03-18 1400"},
        {"bounded series with a cancelled occurrence", "UTC",
         event("DTSTART:20240304T090000\r\nRRULE:FREQ=DAILY;UNTIL=20240306T235959Z\r\n") +
             event("RECURRENCE-ID:20240305T090000\r\nDTSTART:20240305T090000\r\nSTATUS:CANCELLED\r\n"),
         "2024-03-04 900, 2024-03-06 900"},
        {"cancelled override of a weekly item is a withdrawn marker", "UTC",
         event("DTSTART:20240304T090000\r\nRRULE:FREQ=WEEKLY\r\n") +
             event("RECURRENCE-ID:20240311T090000\r\nDTSTART:20240311T090000\r\nSTATUS:CANCELLED\r\n"),
         "", "2024-03-11 900/WITHDRAWN", {weekly(2)}, 900},
        {"changed override of a weekly item replaces its occurrence", "UTC",
         event("DTSTART:20240304T090000\r\nRRULE:FREQ=WEEKLY\r\nEXDATE:20240325T090000\r\n") +
             event("RECURRENCE-ID:20240311T090000\r\nDTSTART:20240312T100000\r\n"),
         "2024-03-12 1000", "2024-03-25 900/WITHDRAWN, 2024-03-11 900/REPLACED", {weekly(2)}, 900},
        {"weekday rule of a weekday meeting", "UTC",
         event("DTSTART:20240304T083000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\n"), "", "",
         {weekly(2), weekly(3), weekly(4), weekly(5), weekly(6)}, 830},
        {"01:00 Berlin on Tuesdays is Monday 19:00 in New York", "America/New_York",
         event("DTSTART;TZID=Europe/Berlin:20240102T010000\r\nRRULE:FREQ=WEEKLY;BYDAY=TU\r\n"), "", "", {weekly(2)},
         1900},
        {"the 1st at 01:00 Berlin is the last day before in New York: no monthly kind", "America/New_York",
         event("DTSTART;TZID=Europe/Berlin:20240101T010000\r\nRRULE:FREQ=MONTHLY\r\n"), "", "", {}},
        {"the 15th at 23:30 New York is the 16th in Berlin", "Europe/Berlin",
         event("DTSTART;TZID=America/New_York:20240115T233000\r\nRRULE:FREQ=MONTHLY\r\n"), "", "",
         {recurrence_code(Recurrence::kMonthly, 16)}, 530},
        {"02:30 in the spring gap is 03:00", "America/New_York",
         event("DTSTART;TZID=America/New_York:20240310T023000\r\n"), "2024-03-10 300"},
        {"a Windows zone name with its VTIMEZONE", "UTC",
         "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\n"
         "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
         "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
         "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n" +
             event("DTSTART;TZID=W. Europe Standard Time:20240704T100000\r\n"),
         "2024-07-04 800"},
        {"a Windows zone name without its VTIMEZONE", "UTC",
         event("DTSTART;TZID=Eastern Standard Time:20240104T100000\r\n"), "2024-01-04 1500"},
        {"2400 in Kelm's own property", "UTC",
         event("DTSTART:20240104T235900\r\nX-KELM-TIME:2400\r\n"), "2024-01-04 2400"},
    };
    for (const MappingCase& c : cases) {
        // The zone decides the day. 01:00 in Berlin on Tuesday 2 January is 00:00 UTC and 19:00 on
        // Monday in New York, so the weekly code is 2, not 3. 23:30 in New York on the 15th is
        // 04:30 UTC and 05:30 on the 16th in Berlin. The 1st at 01:00 in Berlin falls on the last
        // day of the month before, whose number varies, so no monthly code fits.
        LocalZone zone(c.zone.c_str());
        const CalendarMapping m = mapped(calendar_of(c.body));
        ASSERT_FALSE(m.items.empty()) << c.what;
        const auto& item = m.items[0];
        if (c.records.empty() && c.perpetuals.empty()) {
            EXPECT_FALSE(item.skipped.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(item.skipped, "") << c.what;
        std::vector<Record> records, markers;
        // An override is an item of its own behind its series, so records and markers are gathered
        // from all items, while the perpetual items are taken from the first, the series.
        for (const auto& i : m.items) {
            records.insert(records.end(), i.records.begin(), i.records.end());
            markers.insert(markers.end(), i.markers.begin(), i.markers.end());
        }
        EXPECT_EQ(shown(records), c.records) << c.what;
        EXPECT_EQ(shown(markers), c.markers) << c.what;
        std::vector<std::uint16_t> codes;
        for (const Record& p : item.perpetuals) {
            codes.push_back(p.date);
            EXPECT_EQ(p.time, c.perpetual_time) << c.what;
        }
        EXPECT_EQ(codes, c.perpetuals) << c.what;
    }
}

TEST(IcalMapping, DatesOfAKeptItemThatCannotBeKeptAreCountedAndNoted) {
    LocalZone zone("UTC");
    const CalendarMapping m = mapped(calendar_of(event("DTSTART;VALUE=DATE:19780101\r\nRRULE:FREQ=YEARLY;COUNT=10\r\n")));
    ASSERT_EQ(m.items.size(), 1u);
    // Ten yearly dates from 1978 run to 1987: the five from 1978 to 1982 are left out, the five
    // from 1983 on become records, and the item itself is not skipped.
    EXPECT_EQ(m.items[0].records.size(), 5u);
    EXPECT_EQ(m.items[0].left_out, 5);
    ASSERT_FALSE(m.items[0].notes.empty());
    EXPECT_NE(m.items[0].notes[0].find("5 of its dates fall before 1983"), std::string::npos) << m.items[0].notes[0];
}

// Series and zones that would keep the parser's iterator busy for long are
// followed only so far, and skipped or ignored with their reason.
TEST(IcalMapping, SeriesAndZonesThatWouldTakeLongAreSkippedWithTheirReason) {
    LocalZone zone("UTC");
    std::string never, many;
    // 30 February never comes, so these rules run on to 2099 without giving a date. The second set
    // is different: COUNT=1000 is not too many for one series, but 3000 of them ask for 3,000,000
    // dates in one import.
    for (int i = 0; i < 2000; ++i)
        never += event("DTSTART:20240101T100000\r\nRRULE:FREQ=DAILY;UNTIL=20991231T000000;BYMONTH=2;BYMONTHDAY=30\r\n",
                       "n" + std::to_string(i));
    for (int i = 0; i < 3000; ++i)
        many += event("DTSTART:20240101T100000\r\nRRULE:FREQ=DAILY;COUNT=1000\r\n", "c" + std::to_string(i));
    const std::string wild_zone =
        "BEGIN:VTIMEZONE\r\nTZID:Busy\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=MINUTELY\r\n"
        "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
        event("DTSTART;TZID=Busy:20240101T100000\r\n");
    const std::pair<std::string, std::string> cases[] = {
        {never, "runs on for more than"},
        {many, "more dates than an import follows"},
        {event("DTSTART:20240101T100000\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\n"), "Kelm repeats only"},
        {event("DTSTART:20240101T100000\r\nRRULE:FREQ=SECONDLY;COUNT=100000\r\n"), "within a day"},
    };
    for (const auto& [body, reason] : cases) {
        const CalendarMapping m = mapped(calendar_of(body));
        // One item with the reason is enough; others in the same body may have been kept before a
        // limit was reached.
        const auto found = std::find_if(m.items.begin(), m.items.end(), [&](const auto& item) {
            return item.skipped.find(reason) != std::string::npos;
        });
        EXPECT_NE(found, m.items.end()) << reason;
    }
    // A zone rule that repeats every minute costs the zone, not the item: the calendar gets a note
    // and the event is kept at 10:00.
    const CalendarMapping tamed = mapped(calendar_of(wild_zone));
    ASSERT_EQ(tamed.notes.size(), 1u);
    EXPECT_NE(tamed.notes[0].find("do not repeat yearly"), std::string::npos) << tamed.notes[0];
    EXPECT_EQ(shown(tamed.items.at(0).records), "2024-01-01 1000");
}

TEST(IcalMapping, TextsBeyondTheLimitsAreRefusedBeforeTheParser) {
    // Opens 200000 components inside each other and closes none, for the depth limit. The second
    // text closes each alarm at once, so it stays shallow, and with 200001 alarms goes over the
    // limit on number instead.
    std::string deep = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 200000; ++i) deep += "BEGIN:VEVENT\r\n";
    std::string many = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 200001; ++i) many += "BEGIN:VALARM\r\nEND:VALARM\r\n";
    many += "END:VCALENDAR\r\n";
    // An empty message marks the text that must be accepted. 2u << 20 is 2 MiB and is refused,
    // 900u << 10 is 921600 octets and passes, so the limit on length lies between them.
    const std::pair<std::string, std::string> cases[] = {
        {deep, "nest deeper"},
        {many, "more than 200000 components"},
        {calendar_of(event("DESCRIPTION:" + std::string(2u << 20, 'a') + "\r\n")), "longer than"},
        {calendar_of(event("DESCRIPTION:" + std::string(900u << 10, 'a') + "\r\n")), ""},
        {"BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", "cut short"},
    };
    for (const auto& [text, message] : cases) {
        if (message.empty()) {
            EXPECT_NO_THROW(interchange::parse_calendar(text));
            continue;
        }
        // The message is checked as well as the type, hence try and catch instead of EXPECT_THROW.
        // ADD_FAILURE does not leave the test, so the remaining cases still run.
        try {
            interchange::parse_calendar(text);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const ImportFailed& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kelm::test
