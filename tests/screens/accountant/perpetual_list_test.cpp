// SPDX-License-Identifier: MIT
// The perpetual list: its sorted pages with the recurrence column, adding,
// changing and deleting, the printed list, and leaving with a fresh expansion.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace kelm::test {
namespace {

using accountant::kAppointment;
using accountant::kBusiness;
using accountant::kTaxable;

// A recurrence code keeps its type in the bits from 9 up and the detail in the low nine bits, so
// code >> 9 gives 1 for daily up to 5 for annual. Comparing codes as plain numbers therefore
// groups records by type first, which is the order the list shows.
constexpr std::uint16_t kDaily = 0x200;
// Weekdays count from 1 for Sunday: 2 is listed as Monday and 6 as Friday. Zero is no weekday and
// serves as damaged data further down.
constexpr std::uint16_t weekly(int weekday) { return static_cast<std::uint16_t>(0x400 + weekday); }
constexpr std::uint16_t monthly(int day) { return static_cast<std::uint16_t>(0x600 + day); }
constexpr std::uint16_t quarterly(int day) { return static_cast<std::uint16_t>(0x800 + day); }
// Multiplying the month by 32 leaves five bits for the day. annual(12, 25) is 0xA00 + 384 + 25 =
// 0xB99, still below 0xC00, where the next type would begin.
constexpr std::uint16_t annual(int month, int day) { return static_cast<std::uint16_t>(0xA00 + month * 32 + day); }

Record perpetual(std::uint16_t code, int time, std::string_view text, std::uint8_t flags = 0) {
    // The recurrence code travels in the argument that holds a packed date for ordinary items. The
    // real starting date has a field of its own, set next to a day well before the 15 March 1985
    // on which these tests run.
    Record r = item(code, time, text, flags, accountant::kPerpetual);
    r.start = calendar::pack_date(1985, 1, 1);
    return r;
}

// Sheets of printer output, each ended by a form feed.
std::vector<std::string> sheets_of(const std::string& printed) {
    std::vector<std::string> sheets;
    // Each sheet is the text up to a form feed, and the search resumes just behind it. Text after
    // the last form feed is dropped, so a printout has to end with one for its last sheet to be
    // seen.
    for (std::size_t from = 0, ff; (ff = printed.find('\f', from)) != std::string::npos; from = ff + 1)
        sheets.push_back(printed.substr(from, ff - from));
    return sheets;
}

int count_of(const std::string& text, std::string_view what) {
    int n = 0;
    // The search moves on by the whole length of the match, so matches do not overlap. The pattern
    // must not be empty, or the position would stand still and the loop would not end.
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

TEST(PerpetualListing, PagesOfFiftyWithFormFeedsBetweenThem) {
    struct Case {
        int records;
        int pages;
    };
    // The counts sit on both sides of the page limit: 50 records still fit one page, 51 need a
    // second, and 120 need three with 20 on the last.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{50, 1}, Case{51, 2}, Case{120, 3}}) {
        Harness s;
        console::Console con(s.platform());
        std::vector<Record> records;
        for (int i = 0; i < c.records; ++i) records.push_back(perpetual(kDaily, 900, "rec " + std::to_string(i)));
        // The listing is called directly with its own console because the table behind the screen
        // stops at 50 records, so a second page could not be reached through the keys.
        accountant::screens::print_perpetual_listing(con, records, calendar::pack_date(1985, 3, 15));

        const std::string p = s.printed();
        EXPECT_FALSE(con.print_mode());
        EXPECT_TRUE(p.ends_with("\r\r\n\r\n*** end of list ***\f")) << c.records;
        // An empty list still prints its end line and the form feed after it, hence one form feed
        // with no page heading. Otherwise there is one between pages plus the final one: 51
        // records give 1 + 1 = 2, the same as the pages.
        EXPECT_EQ(count_of(p, "\f"), c.pages == 0 ? 1 : c.pages) << c.records << " records";
        EXPECT_EQ(count_of(p, "List of Perpetual Appts/Obligs\r\n"), c.pages) << c.records << " records";
        const std::vector<std::string> sheets = sheets_of(p);
        for (int page = 0; page < c.pages; ++page) {
            const std::string& sheet = sheets[page];
            EXPECT_TRUE(sheet.starts_with("List of Perpetual Appts/Obligs\r\n  Printed on 03/15/85 - Page " +
                                          std::to_string(page + 1) + "\r\n"))
                << sheet.substr(0, 80);
            // The last page takes what is left: for 120 records the third page has page == 2 and
            // expects min(50, 120 - 100) = 20 lines.
            const int expected_lines = std::min(50, c.records - page * 50);
            EXPECT_EQ(count_of(sheet, "\r\nDAILY  "), expected_lines) << "page " << page + 1 << " of " << c.records;
            EXPECT_NE(sheet.find("rec " + std::to_string(page * 50) + "\r\n"), std::string::npos);
        }
    }
}

// The organiser on 15 March 1985 with the perpetual file, at the perpetual list.
class PerpetualScreen : public ::testing::Test {
protected:
    // Two overloads share the setup: this one encodes well-formed records, the other takes raw
    // bytes so that a damaged file can be given as it is.
    void start(const std::vector<Record>& perpetuals) { start(file_image(perpetuals)); }
    void start(const std::vector<std::uint8_t>& perpets_file) {
        s.write_readable_config();
        s.write_file("PERPETS.MRT", perpets_file);
        s.start_at_menu("3/15/85", {.before = perpets_file.size() > accountant::PerpetualTable::kFileCapacity ? 1 : 0});
        s.press(key::kF1);
        s.press(key::kF5);
        // A failed ASSERT leaves start() but not the test that called it, so later failures in the
        // same test may only follow from this one.
        ASSERT_EQ(s.text(0, 0, 37), "Perpetual Appointment/Obligation List") << s.dump();
    }
    // F5 and its answers: the type keys, the starting date (empty: Esc for
    // today), time, amount, the kind and personal/business letters, the text.
    void add(std::string_view type, std::string_view start, std::string_view time, std::string_view amount,
             std::string_view letters, std::string_view text) {
        s.press(key::kF5);
        // The type string must bring its own Return where the detail needs one: "m15\r" ends the
        // day of the month that way, while "w6" and "d" are complete as typed.
        s.type(type);
        if (start.empty()) s.press(key::kEsc);
        else s.type(std::string(start) + "\r");
        for (std::string_view answer : {time, amount}) s.type(std::string(answer) + "\r");
        s.type(letters);
        s.type(std::string(text) + "\r");
    }
    std::string recurrence(int row) { return s.text(0, 2 * row + 2, 9); }
    std::string description(int row, int length) { return s.text(10, 2 * row + 3, length); }
    accountant::PerpetualTable& table() { return s.organiser().appointment_book().perpetuals; }

    Harness s;
};

TEST_F(PerpetualScreen, ListsSortedWithTheRecurrenceColumnOfEveryType) {
    // The records are handed over out of order, so the expected rows can only come from sorting:
    // by type first, then the two daily ones by time, 800 before 900.
    start({perpetual(annual(12, 25), 0, "christmas"), perpetual(quarterly(32), 0, "quarter"),
           perpetual(monthly(5), 1330, "rent", kBusiness | kTaxable), perpetual(weekly(6), 0, "friday"),
           perpetual(kDaily, 900, "nine", kAppointment), perpetual(kDaily, 800, "eight")});
    EXPECT_EQ(s.text(0, 1, 38), "Date      Time       $Amount$  O/A P/B");
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"DAILY    ", "eight"}, {"DAILY    ", "nine"},      {"Friday   ", "friday"},
        {"Month:05 ", "rent"},  {"QTR: 32  ", "quarter"}, {"YR:12/25 ", "christmas"}};
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(recurrence(r), rows[r].first) << s.dump();
        EXPECT_EQ(description(r, static_cast<int>(rows[r].second.size())), rows[r].second);
    }
    EXPECT_EQ(s.text(9, 8, 29), "  1:30P             T   O   B");
    EXPECT_EQ(s.text(10, 4, 28), " 9:00A                 A   P");
    EXPECT_EQ(table()[0].text(), "eight") << "the table itself is kept sorted";
    EXPECT_EQ(s.text(0, 18, 27), "Enter Obligation Option >> ");
    EXPECT_EQ(s.text(40, 24, 39), "F5-Add    F6-Chng   F7-Del    F8-List  ");
    s.quit();
}

TEST_F(PerpetualScreen, TheCursorRowHighlightsTheSelectedColumn) {
    start({perpetual(kDaily, 900, "one"), perpetual(kDaily, 1000, "two")});
    // 0x0E is the selected field under the cursor and 0x1F plain text. The highlight spans the
    // nine columns of the recurrence and stops before the time.
    EXPECT_EQ(s.attr(0, 2), 0x0E);
    EXPECT_EQ(s.attr(8, 2), 0x0E);
    EXPECT_EQ(s.attr(10, 2), 0x1F);
    s.press(key::kTab);
    EXPECT_EQ(s.attr(0, 2), 0x1F);
    EXPECT_EQ(s.attr(10, 2), 0x0E) << "the time column";
    s.press(key::kLeft);
    s.press(key::kLeft);
    EXPECT_EQ(s.attr(10, 3), 0x0E) << "left of the first column comes the description";
    s.press(key::kDown);
    EXPECT_EQ(s.attr(10, 3), 0x1F) << "the row left behind is drawn plain";
    EXPECT_EQ(s.attr(10, 5), 0x0E);
    // With two records the cursor wraps over the filled rows, not over the seven the page could
    // hold. The selected column stays the description all the while, which is why the description
    // lines are the ones looked at.
    s.press(key::kDown);
    EXPECT_EQ(s.attr(10, 3), 0x0E) << "Down past the last record wraps to the first row";
    s.press(key::kUp);
    EXPECT_EQ(s.attr(10, 5), 0x0E) << "Up on the first row goes to the page's last record";
    s.quit();
}

TEST_F(PerpetualScreen, PagesOfSevenKeepTheirPlaceAcrossModules) {
    std::vector<Record> records;
    // Rising days of the month make the sorted order equal to the order of creation, so "rec n" is
    // the record at index n and the first row tells which page is shown.
    for (int i = 0; i < 10; ++i) records.push_back(perpetual(monthly(i + 1), 100, "rec " + std::to_string(i)));
    start(records);
    // On the first page PgUp has nowhere to go and must leave the list as it is.
    s.press(key::kPgUp);
    EXPECT_EQ(description(0, 5), "rec 0");
    s.press(key::kPgDn);
    EXPECT_EQ(description(0, 5), "rec 7") << s.dump();
    EXPECT_EQ(description(2, 5), "rec 9");
    EXPECT_EQ(s.text(0, 10, 9), "         ") << "rows past the last record stay empty";
    s.press(key::kPgDn);
    EXPECT_EQ(description(0, 5), "rec 7") << "no page after the last";
    s.press(key::kDown);
    s.press(key::kF2);
    s.press(key::kF1);
    EXPECT_EQ(description(0, 5), "rec 7") << s.dump();
    EXPECT_EQ(s.attr(0, 4), 0x0E) << "the cursor is still on the second row";
    s.press(key::kPgUp);
    EXPECT_EQ(description(0, 5), "rec 0");
    // Six steps reach the seventh row and the seventh scrolls to "rec 1". The count works because
    // PgUp put the cursor back on the first row; from the second row the list would have scrolled
    // twice.
    for (int i = 0; i < 7; ++i) s.press(key::kDown);
    EXPECT_EQ(description(0, 5), "rec 1") << "Down on the last row scrolls by one record";
    s.quit();
}

TEST_F(PerpetualScreen, AddsWeeklyAndDailyItemsInTheirSortedPlaces) {
    start({perpetual(monthly(1), 0, "monthly"), perpetual(kDaily, 900, "nine")});
    s.press(key::kF5);
    EXPECT_EQ(s.text(40, 24, 9), "F5-Add   ");
    EXPECT_EQ(s.text(0, 18, 12), "Select Type:");
    // Esc gives up this first attempt at the type question, since add() presses F5 itself.
    s.press(key::kEsc);
    // The trailing t of the amount marks the item taxable, which later shows as 12.50T. A time of
    // "9" is read as 9:00A.
    add("w6", "", "9", "12.50t", "ob", "Payroll");
    add("d", "", "8", "", "ap", "eight");

    EXPECT_EQ(recurrence(0), "DAILY    ") << s.dump();
    EXPECT_EQ(description(0, 5), "eight");
    EXPECT_EQ(description(1, 4), "nine");
    EXPECT_EQ(recurrence(2), "Friday   ");
    EXPECT_EQ(s.text(10, 6, 28), " 9:00A        12.50T   O   B");
    EXPECT_EQ(recurrence(3), "Month:01 ");
    // The count is asserted before the table is indexed, so a failed add ends the test here
    // instead of reading a record that is not there.
    ASSERT_EQ(table().count(), 4);
    EXPECT_EQ(table()[2].status, accountant::kPerpetual);
    // The empty start made add() answer with Esc, which takes today's date, 15 March 1985.
    EXPECT_EQ(table()[2].start, calendar::pack_date(1985, 3, 15));
    EXPECT_EQ(s.text(40, 24, 39), "F5-Add    F6-Chng   F7-Del    F8-List  ");
    s.quit();
}

TEST_F(PerpetualScreen, ACancelledTypeAddsNothingAndTheFiftyFirstIsRefused) {
    start({perpetual(kDaily, 900, "only")});
    s.press(key::kF5);
    s.press(key::kEsc);
    EXPECT_EQ(table().count(), 1);
    s.press(key::kF5);
    s.type("m40");  // no such day: the starting date is still asked for, then nothing is added
    // The first Return ends the day field with its 40, the second answers the starting date.
    s.press(key::kEnter);
    s.press(key::kEnter);
    EXPECT_EQ(table().count(), 1) << s.dump();
    s.quit();

    // The fixture's session has ended with quit(), so the full table gets a harness of its own and
    // repeats the steps of start().
    Harness full;
    std::vector<Record> fifty;
    // i % 28 + 1 keeps the days within 1 to 28, which every month has, and starts again at 1 for i
    // = 28.
    for (int i = 0; i < 50; ++i) fifty.push_back(perpetual(monthly(i % 28 + 1), 0, "rec"));
    full.write_readable_config();
    full.write_file("PERPETS.MRT", file_image(fifty));
    full.start_at_menu("3/15/85");
    full.press(key::kF1);
    full.press(key::kF5);
    // The first F5 opens the perpetual list from the month selection, the second one, now inside
    // the list, asks to add.
    full.press(key::kF5);
    EXPECT_EQ(full.text(0, 18, 21), "ERROR - No more room.") << full.dump();
    EXPECT_EQ(full.text(0, 19, 31), "Delete unnecessary appts/obligs");
    full.type("x");
    EXPECT_EQ(full.organiser().appointment_book().perpetuals.count(), 50);
    EXPECT_EQ(full.text(40, 24, 39), "F5-Add    F6-Chng   F7-Del    F8-List  ");
    EXPECT_EQ(full.text(0, 19, 31), std::string(31, ' ')) << "the message is gone";
    full.quit();
}

TEST_F(PerpetualScreen, ChangeByFieldKeepsTheOldCodeWhenTheTypeIsCancelled) {
    start({perpetual(weekly(2), 900, "monday"), perpetual(monthly(20), 900, "twentieth")});
    // F6 changes the field under the cursor. The cursor starts in the recurrence column, so the
    // questions are the type and then the starting date.
    s.press(key::kF6);
    EXPECT_EQ(s.text(50, 24, 9), "F6-Chng  ");
    s.press(key::kEsc);
    EXPECT_EQ(table()[0].date, weekly(2));
    EXPECT_EQ(recurrence(0), "Monday   ");

    s.press(key::kF6);
    s.type("w9");  // not a weekday
    s.type("4/1/85");
    s.press(key::kEnter);
    EXPECT_EQ(table()[0].date, weekly(2)) << "an invalid type keeps the former code";
    EXPECT_EQ(table()[0].start, calendar::pack_date(1985, 4, 1)) << "the starting date entered stays";

    s.press(key::kF6);
    s.type("a");
    s.type("7/4");
    s.press(key::kEnter);
    s.press(key::kEsc);
    // The record is still at index 0 although annual(7, 4) is greater than monthly(20): changing a
    // code does not move the record at once, and the checks below keep using index 0.
    EXPECT_EQ(table()[0].date, annual(7, 4));
    EXPECT_EQ(recurrence(0), "YR:07/04 ") << "the changed row is drawn at once";
    EXPECT_EQ(s.organiser().appointments().viewed().month, 3) << "the viewed date is kept";

    // Five Tabs lead from the recurrence past time, amount, O/A and P/B to the description, the
    // last of the six columns, so the next F6 asks for the text.
    s.press(key::kTab);
    s.press(key::kTab);
    s.press(key::kTab);
    s.press(key::kTab);
    s.press(key::kTab);
    s.press(key::kF6);
    s.type("Fourth");
    s.press(key::kEnter);
    EXPECT_EQ(table()[0].text(), "Fourth");
    s.press(key::kPgDn);  // no second page: nothing happens
    // F7 removes the whole record under the cursor, whichever column is selected; here it is still
    // the description.
    s.press(key::kF7);
    s.type("y");
    EXPECT_EQ(recurrence(0), "Month:20 ") << "the annual item sorted after the monthly one and was deleted";
    s.quit();
}

TEST_F(PerpetualScreen, DeleteAsksFirst) {
    start({perpetual(kDaily, 900, "first"), perpetual(kDaily, 1000, "second")});
    s.press(key::kDown);
    s.press(key::kF7);
    EXPECT_EQ(s.text(0, 18, 26), "Delete this item (Y/N) >> ");
    EXPECT_EQ(s.text(60, 24, 9), "F7-Del   ");
    s.type("n");
    EXPECT_EQ(table().count(), 2);
    s.press(key::kF7);
    s.type("y");
    ASSERT_EQ(table().count(), 1);
    EXPECT_EQ(table()[0].text(), "first");
    EXPECT_EQ(s.text(0, 4, 9), "         ");
    EXPECT_EQ(s.attr(0, 2), 0x0E) << "the cursor moves up to the last record";
    s.press(key::kF7);
    s.type("y");
    EXPECT_EQ(table().count(), 0);
    s.press(key::kF7);
    s.press(key::kF6);
    EXPECT_EQ(s.text(0, 18, 27), "Enter Obligation Option >> ") << "F6 and F7 do nothing on an empty table";
    s.quit();
}

TEST_F(PerpetualScreen, PrintoutByteForByte) {
    // The rent is given first but printed second, so the printout follows the sorted table and not
    // the file.
    start({perpetual(monthly(5), 1330, "rent", kBusiness | kTaxable), perpetual(kDaily, 800, "walk", kAppointment)});
    s.press(key::kF8);
    EXPECT_EQ(s.text(0, 18, 35), "Print List of Perpetuals? (Y/N) >> ");
    s.type("n");
    EXPECT_TRUE(s.printed().empty());
    s.press(key::kF8);
    s.type("y");
    // The whole text is compared, control characters included. Note that the printed columns are
    // A/O and B/P, the reverse of the screen's O/A and P/B, and that the one form feed comes after
    // the end line.
    EXPECT_EQ(s.printed(),
              "List of Perpetual Appts/Obligs\r\n"
              "  Printed on 03/15/85 - Page 1\r\n"
              "\r\n"
              "Date         Time       $Amount$    A/O  B/P     Description\r\n"
              "\r\n"
              "DAILY       8:00A                     A    P     walk\r\n"
              "Month:05    1:30P               T     O    B     rent\r\n"
              "\r\r\n\r\n*** end of list ***\f");
    EXPECT_EQ(s.text(0, 18, 27), "Enter Obligation Option >> ") << "the list goes on";
    s.quit();
}

TEST_F(PerpetualScreen, PrintoutOfAFullTableIsOnePage) {
    std::vector<Record> fifty;
    // Fifty records fill the page exactly; the checks below make sure that this does not open a
    // second, empty page with a heading.
    for (int i = 0; i < 50; ++i) fifty.push_back(perpetual(monthly(i % 28 + 1), 0, "rec " + std::to_string(i)));
    start(fifty);
    s.press(key::kF8);
    s.type("y");
    const std::string p = s.printed();
    EXPECT_EQ(count_of(p, "\f"), 1) << "only the one after the end line";
    EXPECT_EQ(count_of(p, "\r\nMonth:"), 50);
    EXPECT_EQ(count_of(p, " - Page "), 1);
    s.quit();
}

TEST_F(PerpetualScreen, EscRestoresTheViewedDateAndShowsANewItemAtOnce) {
    // The type is spelled out because a bare {} would fit both overloads of start() and not
    // compile.
    start(std::vector<Record>{});
    add("m15\r", "3/1/85", "10", "", "ap", "Haircut");
    ASSERT_EQ(table().count(), 1);

    s.press(key::kEsc);
    const calendar::ViewedDate v = s.organiser().appointments().viewed();
    // The starting date typed above was the 1st, so a viewed day of 15 shows that the date entry
    // has not changed the viewed date for good.
    EXPECT_EQ(v.day, 15);
    EXPECT_EQ(v.month, 3);
    EXPECT_EQ(v.year, 1985);
    EXPECT_EQ(s.organiser().switchboard().resume_state(console::Module::kAppointments), console::SubScreen{1}) << "back at the month selection";
    // No month file was written, so the Haircut in March can come only from expanding the new
    // perpetual item. Exactly one is expected: none would mean no expansion, two that the old
    // instances were kept.
    int instances = 0;
    for (const Record& r : s.organiser().appointment_book().month.records().records())
        instances += r.text() == "Haircut" && r.date == calendar::pack_date(1985, 3, 15);
    EXPECT_EQ(instances, 1) << "Esc expands the loaded month again";
    s.press(key::kEnter);  // the month calendar of March
    s.press(key::kEnter);  // the day list of the 15th
    EXPECT_NE(s.dump().find("Haircut"), std::string::npos) << s.dump();
    s.quit();
}

TEST_F(PerpetualScreen, DamagedFileIsListedAndExpandedWithoutACrash) {
    // The first two codes have types 6 and 7, beyond annual. The others have a known type with a
    // detail that is zero, too large or missing from some months, and the last has a detail and a
    // time that fit no daily item.
    std::vector<Record> odd = {perpetual(0xC03, 900, "unknown type"), perpetual(0xE00, 0, "another"),
                               perpetual(weekly(0), 0, "weekday zero"), perpetual(monthly(0), 0, "day zero"),
                               perpetual(monthly(31), 0, "thirty-first"), perpetual(quarterly(127), 0, "qtr 127"),
                               perpetual(annual(13, 31), 0, "month 13"), perpetual(annual(2, 30), 0, "feb 30"),
                               perpetual(kDaily + 7, 9999, "daily with junk")};
    odd[0].description.fill('x');  // no NUL in the description
    std::vector<std::uint8_t> bytes = file_image(odd);
    bytes.resize(bytes.size() - 43);  // no end marker
    std::uint32_t seed = 12345;
    // The fixed seed gives the same junk on each run, so a failure can be repeated. The byte is
    // taken from bit 16 up because the low bits of such a generator repeat after short cycles.
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16));
    start(bytes);
    EXPECT_LE(table().count(), 50);
    EXPECT_NE(s.dump().find("weekday zero"), std::string::npos) << s.dump();
    // A table of 50 has eight pages of seven, the last with one record. Seven presses reach it at
    // most, and the eighth tries to go beyond the end.
    for (int i = 0; i < 8; ++i) s.press(key::kPgDn);
    EXPECT_NE(s.dump().find("Unknown  "), std::string::npos) << "unknown types sort last" << s.dump();
    for (int i = 0; i < 8; ++i) s.press(key::kDown);
    s.press(key::kF8);
    s.type("y");
    EXPECT_TRUE(s.printed().ends_with("*** end of list ***\f"));
    // Leaving the list expands the month from the damaged records, and the two Returns then draw
    // the month calendar and a day list from the result.
    s.press(key::kEsc);
    s.press(key::kEnter);
    s.press(key::kEnter);
    s.press(key::kEsc);
    s.quit();
    EXPECT_EQ(s.exit_status(), 0);
}

}  // namespace
}  // namespace kelm::test
