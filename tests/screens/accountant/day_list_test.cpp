// SPDX-License-Identifier: MIT
// The day list: its rows, paging and cursor, adding, changing, deleting and
// completing items, the days before and after, and the daily printout.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace kelm::test {
namespace {

using accountant::kAppointment;
using accountant::kCompleted;
using accountant::kPerpetual;
using accountant::kReplaced;
using accountant::kWithdrawn;

// The packed date of a day in March 1985, the month that MAR85.MON holds in these tests.
constexpr calendar::PackedDate march(int day) { return calendar::pack_date(1985, 3, day); }

// Items i1, i2, ... on 15 March at 1:00, 2:00, ...
std::vector<Record> numbered_items(int n) {
    // Times are hour * 100 + minute, so item 3 gets 300 and shows as 3:00. The times rise with the
    // number, so the list's time order is also i1, i2, ... and a test can read a position from a
    // name.
    std::vector<Record> items;
    for (int i = 1; i <= n; ++i) items.push_back(item(march(15), i * 100, "i" + std::to_string(i)));
    return items;
}

std::string description_on_row(Harness& s, int row) { return trimmed(s.text(10, 2 * row + 3, 29)); }

// The page row whose time column is highlighted, -1 when none.
int cursor_row(Harness& s) {
    for (int row = 0; row < 7; ++row)
        if (s.attr(0, 2 * row + 2) == kHighlightColour) return row;
    return -1;
}

// Gives "" when no time cell is highlighted, so it suits tests that move by rows and leave the
// column at the time.
std::string cursor_item(Harness& s) {
    const int row = cursor_row(s);
    return row < 0 ? "" : description_on_row(s, row);
}

// Reads what is stored on the harness's disk, not what the program holds in memory; the tests here
// call quit() first so that the month has been saved.
std::vector<Record> month_file(Harness& s, const std::string& name = "MAR85.MON") {
    return records_of(s.read_file(name));
}

TEST(DayList, ShowsTheDateHeadingsAndItemsInTimeOrder) {
    Harness s;
    Record lunch = item(march(15), 1230, "Lunch with Al", kAppointment | accountant::kBusiness | accountant::kTaxable);
    calendar::parse_amount("1250.00", lunch.amount);
    s.write_file("MAR85.MON", file_image({lunch, item(march(15), 0, "No time"), item(march(14), 900, "Yesterday"),
                                          item(march(15), 800, "Done", 0, kCompleted)}));
    open_day_list(s, "3/15/85");
    // The title is checked untrimmed: 9 blanks, 22 characters and 8 blanks fill the 39 columns of
    // the window. The trimmed checks below still compare leading blanks, so they fix the columns
    // too.
    EXPECT_EQ(line(s, 0), "         Friday, March 15, 1985" + std::string(8, ' ')) << s.dump();
    EXPECT_EQ(trimmed(line(s, 1)), "  Time     $Amount$     O/A P/B");
    // Time 0 means no time and leaves the time column blank, and a zero amount is blank as well.
    // An item without flags is an obligation (O) and personal (P).
    EXPECT_EQ(trimmed(line(s, 2)), "                          O   P");
    EXPECT_EQ(trimmed(line(s, 3)), "          No time");
    // A completed item shows *** where the O or A would be.
    EXPECT_EQ(trimmed(line(s, 4)), " 8:00A                  ***   P");
    EXPECT_EQ(trimmed(line(s, 6)), " 9:00A                    O   P");  // carried over from the 14th
    EXPECT_EQ(trimmed(line(s, 7)), "          Yesterday");
    EXPECT_EQ(trimmed(line(s, 8)), "12:30P      1250.00T      A   B");
    EXPECT_EQ(trimmed(line(s, 10)), "");
    EXPECT_EQ(s.text(0, 18, 16), "Enter Option >> ");
    EXPECT_EQ(s.text(40, 24, 37), "F5-Add    F6-Chng   F7-Del    F8-List");
    // The cursor row shows its time column in the highlight colour, the rest plainly.
    for (int col = 0; col < 8; ++col) EXPECT_EQ(s.attr(col, 2), kHighlightColour) << col;
    EXPECT_EQ(s.attr(8, 2), kWindowColour);
    EXPECT_EQ(s.attr(0, 4), kWindowColour);
}

// With three items at 900 the date decides: the 13th, then the 14th, then the 15th. The file has
// them in another order, so keeping the file order would fail.
TEST(DayList, EqualTimesPutCarriedOverObligationsFirst) {
    Harness s;
    s.write_file("MAR85.MON", file_image({item(march(15), 900, "today"), item(march(13), 900, "two days ago"),
                                          item(march(14), 900, "yesterday")}));
    open_day_list(s, "3/15/85");
    EXPECT_EQ(description_on_row(s, 0), "two days ago");
    EXPECT_EQ(description_on_row(s, 1), "yesterday");
    EXPECT_EQ(description_on_row(s, 2), "today");
}

TEST(DayList, TabAndArrowsMoveTheHighlightedColumn) {
    struct Case {
        std::vector<int> keys;
        int col, row;  // a cell of the highlighted column
    };
    // The fields start at column 0 (time), 8 (amount), 24 (O/A) and 30 (P/B), with the description
    // on the line below at column 10. Right and Tab go through them in that order. The moves wrap:
    // Left from the time reaches the description, and Tab from there returns to the time.
    for (const Case& c : {Case{{key::kTab}, 8, 2}, Case{{key::kRight, key::kRight}, 24, 2},
                          Case{{key::kTab, key::kTab, key::kTab}, 30, 2}, Case{{key::kLeft}, 10, 3},
                          Case{{key::kLeft, key::kTab}, 0, 2}}) {
        Harness s;
        s.write_file("MAR85.MON", file_image({item(march(15), 900, "only")}));
        open_day_list(s, "3/15/85");
        for (int k : c.keys) s.press(k);
        EXPECT_EQ(s.attr(c.col, c.row), kHighlightColour) << c.keys.size() << " keys\n" << s.dump();
        // True for the last case alone, which ends where it began. In the others the time cell
        // must have lost the highlight, so two fields lit at once would fail.
        const bool time_highlighted = c.col == 0 && c.row == 2;
        EXPECT_EQ(s.attr(0, 2) == kHighlightColour, time_highlighted);
    }
}

TEST(DayList, PagingAndCursorMoves) {
    struct Case {
        // The size of the day; together with the seven rows of a page it decides whether a key
        // scrolls, turns the page or wraps.
        int items;
        std::vector<int> keys;
        std::string first_row, cursor;
    };
    // With 8 items the first page is i1 to i7. Six Downs reach i7, the seventh scrolls to i2 to i8
    // with the cursor on i8, and an eighth finds nothing below and returns to the page's first
    // row, i2. PgDn moves by seven items, to i8, and does nothing when no item lies beyond the
    // page, as with 7 items. Up on the first row scrolls back if an earlier item exists, otherwise
    // it goes to the page's last item.
    const std::vector<Case> cases = {
        {8, {}, "i1", "i1"},
        {8, {key::kPgDn}, "i8", "i8"},
        {8, {key::kPgDn, key::kPgDn}, "i8", "i8"},
        {8, {key::kPgDn, key::kPgUp}, "i1", "i1"},
        {7, {key::kPgDn}, "i1", "i1"},
        {8, {key::kDown, key::kDown}, "i1", "i3"},
        {8, std::vector<int>(7, key::kDown), "i2", "i8"},   // the page scrolls by one item
        {8, std::vector<int>(8, key::kDown), "i2", "i2"},   // no item follows: the page's first row
        {8, {key::kUp}, "i1", "i7"},                        // the last item of the first page
        {3, {key::kUp}, "i1", "i3"},
        {3, {key::kDown, key::kDown, key::kDown}, "i1", "i1"},
        {9, {key::kPgDn, key::kDown, key::kDown}, "i8", "i8"},
        {9, {key::kPgDn, key::kUp}, "i7", "i7"},            // Up on the first row scrolls back one item
    };
    for (const Case& c : cases) {
        // A new harness for each case, so the page and cursor start at the first item.
        Harness s;
        s.write_file("MAR85.MON", file_image(numbered_items(c.items)));
        open_day_list(s, "3/15/85");
        for (int k : c.keys) s.press(k);
        SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.keys.size()) + " keys");
        EXPECT_EQ(description_on_row(s, 0), c.first_row) << s.dump();
        EXPECT_EQ(cursor_item(s), c.cursor);
    }
}

TEST(DayList, AddAsksEachFieldAndStoresTheItem) {
    Harness s;
    open_day_list(s, "3/15/85");
    EXPECT_EQ(trimmed(line(s, 2)), "");
    s.press(key::kF5);
    EXPECT_EQ(s.text(0, 18, 8), "Time >> ") << s.dump();
    EXPECT_EQ(s.attr(40, 24), kHighlightColour);  // F5-Add highlighted while it runs
    // The neighbouring label, F6-Chng at column 50, is blanked while F5 runs.
    EXPECT_EQ(s.text(50, 24, 9), std::string(9, ' '));
    s.type("9:30\r");
    EXPECT_EQ(s.text(0, 18, 10), "Amount >> ");
    // The trailing T is not part of the number; it sets the taxable flag, which the list shows as
    // the T after 12.50.
    s.type("12.50T\r");
    EXPECT_EQ(s.text(0, 18, 26), "Obligation/Appointment >> ");
    // The two choice questions take a single key without Enter, in lower case too. A "\r" typed
    // here would answer the next question instead.
    s.type("a");
    EXPECT_EQ(s.text(0, 18, 21), "Personal/Business >> ");
    s.type("b");
    EXPECT_EQ(trimmed(line(s, 18)), "Description");
    EXPECT_EQ(s.text(0, 19, 3), ">> ");
    s.type("Dentist\r");
    EXPECT_EQ(trimmed(line(s, 2)), " 9:30A        12.50T      A   B") << s.dump();
    EXPECT_EQ(trimmed(line(s, 3)), "          Dentist");
    EXPECT_EQ(trimmed(line(s, 18)), "Enter Option >>");
    s.quit();
    const std::vector<Record> saved = month_file(s);
    ASSERT_EQ(saved.size(), 1u);
    Record expected = item(march(15), 930, "Dentist", kAppointment | accountant::kBusiness | accountant::kTaxable);
    calendar::parse_amount("12.50", expected.amount);
    // Compares the whole record, so a field that the form fills beyond those typed would fail as
    // well.
    EXPECT_EQ(saved[0], expected);
}

// The amount switch at 1 drops the amount question, and a default kind of 'A' or 'O' answers the
// kind question, so Time is followed directly by Personal/Business.
TEST(DayList, SettingsLeaveOutTheAmountAndTheKind) {
    struct Case {
        int kind;
        bool appointment;
    };
    for (const Case& c : {Case{'A', true}, Case{'O', false}}) {
        Harness s;
        console::DisplaySettings settings = console::readable_settings();
        settings[console::DisplaySettings::kDefaultKind] = static_cast<std::uint16_t>(c.kind);
        settings[console::DisplaySettings::kAmountSwitch] = 1;
        // The settings file is written before the program starts, so that the run begins with
        // these values.
        s.write_config(settings);
        s.start_at_menu("3/15/85");
        // F1 opens the month selection, the first Enter the calendar, the second today's day list,
        // and F5 starts the add.
        s.press({key::kF1, key::kEnter, key::kEnter, key::kF5});
        // A bare hour is a full time: 10 is stored as 1000.
        s.type("10\r");
        EXPECT_EQ(s.text(0, 18, 21), "Personal/Business >> ") << s.dump();
        s.type("p");
        s.type("Call\r");
        s.quit();
        const std::vector<Record> saved = month_file(s);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].has(kAppointment), c.appointment);
        EXPECT_EQ(saved[0].time, 1000);
    }
}

TEST(DayList, EmptyDayOffersOnlyAdd) {
    Harness s;
    open_day_list(s, "3/15/85");
    // Completing, changing and deleting need an item under the cursor. On an empty day these keys
    // ask nothing and leave the option prompt standing.
    s.press({'*', key::kF6, key::kF7});
    EXPECT_EQ(trimmed(line(s, 18)), "Enter Option >>") << s.dump();
    EXPECT_EQ(trimmed(line(s, 2)), "");
    s.press(key::kF5);
    // One Enter each for time, amount, kind, P/B and description. An empty kind answer gives an
    // appointment, unlike an item without flags, and an empty P/B answer gives personal.
    s.type("\r\r\r\r\r");  // every answer empty: an item all the same
    EXPECT_EQ(trimmed(line(s, 2)), "                          A   P") << s.dump();
}

// Completing a carried-over obligation turns one record into two: a withdrawn marker on the old
// day and a completed item on today. With the untouched meeting that makes the three records
// checked at the end.
TEST(DayList, CompletingACarriedOverObligationMovesItToTheDay) {
    Harness s;
    s.write_file("MAR85.MON", file_image({item(march(12), 800, "pay rent"),
                                          item(march(15), 900, "meeting", kAppointment)}));
    open_day_list(s, "3/15/85");
    ASSERT_EQ(description_on_row(s, 0), "pay rent") << s.dump();
    s.press('*');
    EXPECT_EQ(s.text(24, 2, 3), "***");
    s.press({key::kDown, '*'});  // an appointment cannot be completed
    EXPECT_EQ(s.text(24, 4, 3), "  A");
    // Its old day no longer shows it.
    s.press({key::kEsc, key::kLeft, key::kLeft, key::kLeft, key::kEnter});
    // Esc returned to the calendar at the 15th, and three Lefts went by way of the 14th and 13th
    // to the 12th.
    EXPECT_EQ(trimmed(line(s, 0)), "        Tuesday, March 12, 1985") << s.dump();
    // The withdrawn record is still stored under the 12th, but the list leaves it out.
    EXPECT_EQ(trimmed(line(s, 3)), "");
    s.quit();
    const std::vector<Record> saved = month_file(s);
    ASSERT_EQ(saved.size(), 3u);
    // Searches by status, since the order of the records in the file is not part of what is
    // tested. Each of the two statuses looked for belongs to one record here.
    auto find = [&](std::uint8_t status) {
        return std::find_if(saved.begin(), saved.end(), [&](const Record& r) { return r.status == status; });
    };
    // An ASSERT, because the next line dereferences the iterator.
    ASSERT_NE(find(kWithdrawn), saved.end());
    EXPECT_EQ(find(kWithdrawn)->date, march(12));
    ASSERT_NE(find(kCompleted), saved.end());
    EXPECT_EQ(find(kCompleted)->date, march(15));
    EXPECT_EQ(find(kCompleted)->text(), "pay rent");
}

TEST(DayList, LaterDaysCarryNothingOver) {
    Harness s;
    s.write_file("MAR85.MON", file_image({item(march(12), 800, "pay rent")}));
    // Stops at the month selection so that the day can be moved from today, the 15th, to the 16th
    // before the list opens. The rent is still open, yet it must not appear there.
    open_month_selection(s, "3/15/85");
    s.press({key::kEnter, key::kRight, key::kEnter});
    EXPECT_EQ(trimmed(line(s, 0)), "        Saturday, March 16, 1985") << s.dump();
    EXPECT_EQ(trimmed(line(s, 3)), "");
}

// Leaves the month and comes back to 15 March's day list.
void reload_the_month(Harness& s) {
    // Two Escs go back through the calendar to the month selection. Right and Enter open April,
    // Esc and Left return to March, and two Enters open the calendar and the list. Opening April
    // replaces the loaded month, so March is read and its perpetual items are expanded again. The
    // 15th exists in April too, so the viewed day stays the same.
    s.press({key::kEsc, key::kEsc, key::kRight, key::kEnter, key::kEsc, key::kLeft, key::kEnter, key::kEnter});
}

// The two kinds of item are deleted differently. An ordinary item simply goes, while a perpetual
// instance must leave a withdrawn marker, or the next expansion would create it again. The code
// 0x60F is monthly on day 15.
TEST(DayList, DeletingItemsAndPerpetualInstances) {
    Harness s;
    s.write_file("PERPETS.MRT", file_image({perpetual(0x60F, "rent", 900)}));
    s.write_file("MAR85.MON", file_image({item(march(15), 1000, "ordinary"), item(march(15), 1100, "kept")}));
    open_day_list(s, "3/15/85");
    ASSERT_EQ(description_on_row(s, 0), "rent") << s.dump();
    s.press(key::kF7);
    EXPECT_EQ(s.text(0, 18, 26), "Delete this item (Y/N) >> ");
    EXPECT_EQ(s.attr(60, 24), kHighlightColour);  // F7-Del
    s.press('n');
    EXPECT_EQ(description_on_row(s, 0), "rent");
    // After the rent is gone the cursor stands on "ordinary", so the second F7 deletes that one.
    // Both y and Y confirm.
    s.press({key::kF7, 'y', key::kF7, 'Y'});
    EXPECT_EQ(description_on_row(s, 0), "kept") << s.dump();
    EXPECT_EQ(description_on_row(s, 1), "");
    // Without the marker the rent would be back on row 0 after this.
    reload_the_month(s);
    EXPECT_EQ(description_on_row(s, 0), "kept") << s.dump();
    EXPECT_EQ(description_on_row(s, 1), "");
    s.quit();
    const std::vector<Record> saved = month_file(s);
    // The rent's marker and "kept"; "ordinary" has left no record.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].text(), "rent");
    EXPECT_EQ(saved[0].status, kWithdrawn);
    EXPECT_EQ(saved[1].text(), "kept");
}

// i8 is alone on the second page. Deleting it would leave an empty page, so the list returns to i1
// to i7 with the cursor on the first row.
TEST(DayList, DeletingTheOnlyItemOfAPageGoesBackAPage) {
    Harness s;
    s.write_file("MAR85.MON", file_image(numbered_items(8)));
    open_day_list(s, "3/15/85");
    s.press({key::kPgDn, key::kF7, 'Y'});
    EXPECT_EQ(description_on_row(s, 0), "i1") << s.dump();
    EXPECT_EQ(cursor_item(s), "i1");
}

// A changed instance becomes two records: a replaced marker with the old time, 900, which keeps
// the expansion from generating the occurrence again, and an active item with the new time, 1000.
// The list shows just the active one.
TEST(DayList, ChangingAPerpetualInstanceLeavesOneItem) {
    Harness s;
    s.write_file("PERPETS.MRT", file_image({perpetual(0x60F, "rent", 900)}));
    open_day_list(s, "3/15/85");
    s.press(key::kF6);
    EXPECT_EQ(s.text(0, 18, 8), "Time >> ") << s.dump();
    EXPECT_EQ(s.attr(50, 24), kHighlightColour);  // F6-Chng
    s.type("10\r");
    EXPECT_EQ(trimmed(line(s, 2)).substr(0, 6), "10:00A") << s.dump();
    // The expansion runs again here. A second row at 9:00 would mean that the marker was not
    // honoured.
    reload_the_month(s);
    EXPECT_EQ(trimmed(line(s, 2)).substr(0, 6), "10:00A") << s.dump();
    EXPECT_EQ(description_on_row(s, 1), "");
    s.quit();
    const std::vector<Record> saved = month_file(s);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].status, kReplaced);
    EXPECT_EQ(saved[0].time, 900);
    EXPECT_EQ(saved[1].status, accountant::kActive);
    EXPECT_EQ(saved[1].time, 1000);
}

TEST(DayList, ChangingAnOrdinaryItemChangesTheSelectedField) {
    Harness s;
    s.write_file("MAR85.MON", file_image({item(march(15), 900, "old text")}));
    open_day_list(s, "3/15/85");
    // F6 asks for the highlighted field alone. Left wraps from the time to the description, so the
    // time of 900 must survive.
    s.press({key::kLeft, key::kF6});
    s.type("new text\r");
    EXPECT_EQ(description_on_row(s, 0), "new text");
    s.quit();
    const std::vector<Record> saved = month_file(s);
    // An ordinary item is changed in place, without a marker.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].text(), "new text");
    EXPECT_EQ(saved[0].time, 900);
}

TEST(DayList, PlusAndMinusStepThroughTheMonth) {
    struct Case {
        std::string today;
        int key;
        std::string title;  // of the day list, or "" for the calendar
        // The screen that the switchboard would resume: 4 is the day list, 3 the calendar.
        int resume;
    };
    // Inside the month the keys open the neighbouring day's list. At either end of March they do
    // not cross into April or February but go back to the calendar of March.
    for (const Case& c : {Case{"3/15/85", '+', "        Saturday, March 16, 1985", 4},
                          Case{"3/15/85", '-', "        Thursday, March 14, 1985", 4},
                          Case{"3/31/85", '+', "", 3}, Case{"3/1/85", '-', "", 3}}) {
        Harness s;
        s.write_file("MAR85.MON", file_image(numbered_items(9)));
        open_day_list(s, c.today);
        // Where the day has nine items this leaves the first page, so the step is also taken from
        // a later page.
        s.press(key::kPgDn);
        s.press(c.key);
        EXPECT_EQ(console::number_of(s.organiser().switchboard().resume_state(console::Module::kAppointments)), c.resume)
            << c.today;
        if (c.resume == 4) {
            EXPECT_EQ(trimmed(line(s, 0)), c.title) << s.dump();
        } else {
            EXPECT_EQ(trimmed(line(s, 0)), "              March, 1985") << s.dump();
        }
        // An open day's items are taken out of the month, so leaving the day must put them back,
        // once each: the count returns to nine.
        EXPECT_EQ(s.organiser().appointment_book().month.records().count(), 9);
    }
}

TEST(DayList, OtherModulesAndBackKeepTheDayPageAndCursor) {
    Harness s;
    s.write_file("MAR85.MON", file_image(numbered_items(10)));
    open_day_list(s, "3/15/85");
    // PgDn shows i8 to i10, Down selects i9 and Tab the amount column. F2 then leaves for the note
    // pad in the middle of the list.
    s.press({key::kPgDn, key::kDown, key::kTab, key::kF2});
    EXPECT_EQ(s.organiser().console().current_module(), console::Module::kNotePad);
    // Leaving the module puts the day's items back into the month; F1 has to take them out again
    // and still find the same page, row and column.
    EXPECT_FALSE(s.organiser().appointment_book().month.day_is_out());
    s.press(key::kF1);
    EXPECT_EQ(description_on_row(s, 0), "i8") << s.dump();
    EXPECT_EQ(s.attr(8, 4), kHighlightColour);  // the amount column of the second row
}

TEST(DayList, DailyPrintoutGoesToThePrinter) {
    Harness s;
    Record fee = item(march(15), 1430, "Fee", accountant::kBusiness | accountant::kTaxable);
    calendar::parse_amount("40.00", fee.amount);
    // The fee comes first in the file but last on paper: the printout is in time order, with the
    // item without a time at the top.
    s.write_file("MAR85.MON", file_image({fee, item(march(15), 0, "Call home", kAppointment)}));
    open_day_list(s, "3/15/85");
    s.press(key::kF8);
    EXPECT_EQ(s.text(0, 18, 27), "Print Daily List (Y/N)? >> ");
    s.press('n');
    // Answering n must send nothing at all, not even a heading.
    EXPECT_EQ(s.printed(), "");
    s.press({key::kF8, 'y'});
    const std::string nl = "\r\r\n";  // "\r\n" with the carriage return the console puts before a line feed
    // On paper an item takes one line, its description following the P/B column, and a form feed
    // ends the page.
    EXPECT_EQ(s.printed(), "Appt/Oblig List for Friday, March 15, 1985" + nl +
                               "\r\n  Time     $Amount$     O/A P/B     Description" + nl +
                               "                          A   P     Call home" + nl +
                               " 2:30P        40.00T      O   B     Fee" + nl + "\r\n*** end of list ***\f");
    EXPECT_EQ(trimmed(line(s, 18)), "Enter Option >>") << s.dump();
    EXPECT_EQ(description_on_row(s, 1), "Fee");
}

TEST(DayList, EmptyDayPrintsHeadingAndEndLine) {
    Harness s;
    open_day_list(s, "3/15/85");
    s.press({key::kF8, 'Y'});
    EXPECT_EQ(s.printed(), "Appt/Oblig List for Friday, March 15, 1985\r\r\n\r\n  Time     $Amount$     O/A P/B"
                           "     Description\r\r\n\r\n*** end of list ***\f");
}

TEST(DayList, FullMonthRefusesAddsAndMarkersButNotDeletions) {
    Harness s;
    std::vector<Record> month;
    // A month holds 300 records: these 299 and the generated rent fill it. The fillers lie on days
    // 1 to 10 and are appointments, so they are not carried over into the 15th.
    for (int i = 0; i < 299; ++i) month.push_back(item(march(1 + i % 10), 100 + i, "filler", kAppointment));
    s.write_file("MAR85.MON", file_image(month));
    s.write_file("PERPETS.MRT", file_image({perpetual(0x60F, "rent", 900)}));
    open_day_list(s, "3/15/85");
    s.press(key::kF5);
    EXPECT_EQ(trimmed(line(s, 18)), "ERROR - too many appts in this month!") << s.dump();
    EXPECT_EQ(trimmed(line(s, 19)), "Delete unnecessary appts.");
    s.press(key::kEnter);
    // The refused add has left no second item.
    EXPECT_EQ(description_on_row(s, 1), "");
    s.press(key::kF6);  // no room for the replaced marker: the instance stays as it was
    EXPECT_EQ(trimmed(line(s, 18)), "ERROR - too many appts in this month!") << s.dump();
    s.press(key::kEnter);
    EXPECT_EQ(trimmed(line(s, 2)).substr(0, 6), " 9:00A");
    // A deletion needs no extra room: the instance itself becomes the withdrawn marker, so the
    // month stays at 300.
    s.press({key::kF7, 'Y', key::kEsc});
    s.quit();
    const std::vector<Record> saved = month_file(s);
    // The 299 fillers and the marker, which is the last record.
    ASSERT_EQ(saved.size(), 300u);
    EXPECT_EQ(saved.back().status, kWithdrawn);
}

// A full month has no room for the withdrawn marker of a carried-over
// obligation: an ordinary one is completed all the same, a perpetual instance
// stays open, since without its marker the occurrence would come back.
TEST(DayList, CompletingInAFullMonth) {
    // Both cases reach 300 records with a rent of the 12th: 299 fillers plus either a stored item
    // or an instance generated from 0x60C, monthly on day 12.
    struct Case {
        bool perpetual_instance;
        std::string kind_column;
    };
    for (const Case& c : {Case{false, "***"}, Case{true, "  O"}}) {
        Harness s;
        std::vector<Record> month;
        for (int i = 0; i < 299; ++i) month.push_back(item(march(1 + i % 10), 100 + i, "filler", kAppointment));
        if (c.perpetual_instance) s.write_file("PERPETS.MRT", file_image({perpetual(0x60C, "rent", 900)}));
        else month.push_back(item(march(12), 900, "rent"));
        s.write_file("MAR85.MON", file_image(month));
        open_day_list(s, "3/15/85");
        ASSERT_EQ(description_on_row(s, 0), "rent") << s.dump();
        s.press('*');
        EXPECT_EQ(trimmed(line(s, 18)), "ERROR - too many perpetual appts.") << s.dump();
        EXPECT_EQ(trimmed(line(s, 19)), "Please delete unnecessary appts.");
        s.press(key::kEnter);
        EXPECT_EQ(s.text(24, 2, 3), c.kind_column) << c.perpetual_instance << "\n" << s.dump();
        EXPECT_EQ(trimmed(line(s, 18)), "Enter Option >>");
        EXPECT_EQ(trimmed(line(s, 19)), "");
        s.quit();
        const std::vector<Record> saved = month_file(s);
        const auto rent = std::find_if(saved.begin(), saved.end(), [](const Record& r) { return r.text() == "rent"; });
        // An instance that was not changed is not written to the month file, so the perpetual case
        // saves the fillers alone.
        EXPECT_EQ(saved.size(), c.perpetual_instance ? 299u : 300u) << "no marker was added";
        if (!c.perpetual_instance) {
            ASSERT_NE(rent, saved.end());
            EXPECT_EQ(rent->status, kCompleted);
            EXPECT_EQ(rent->date, march(15));
        } else {
            EXPECT_EQ(rent, saved.end()) << "the instance stays generated, not stored";
        }
    }
}

// Fifty daily items meet a nearly full month at start-up: one message with
// the number left out, and one key goes on to the function menu.
TEST(DayList, AFullMonthIsToldOfOncePerExpansion) {
    Harness s;
    std::vector<Record> perpetuals;
    // Code 0x200 is daily, so 50 items want 50 * 31 = 1550 places in March. The file has 290
    // records and the month holds 300, so 10 fit and 1540 are left out.
    for (int i = 0; i < 50; ++i) perpetuals.push_back(perpetual(0x200, "daily " + std::to_string(i), 800 + i));
    s.write_file("PERPETS.MRT", file_image(perpetuals));
    s.write_file("MAR85.MON", file_image(std::vector<Record>(290, item(march(1), 700, "filler", kAppointment))));
    s.start();
    s.press(key::kEnter);
    s.type("3/15/85");
    s.press(key::kEnter);
    s.press(key::kEnter);
    EXPECT_EQ(trimmed(line(s, 18)), "ERROR - too many perpetual appts.") << s.dump();
    EXPECT_EQ(trimmed(line(s, 19)), "Please delete unnecessary appts.");
    EXPECT_EQ(trimmed(line(s, 20)), "1540 occurrences did not fit.");
    s.press(key::kEnter);
    EXPECT_NE(s.dump().find("Select Function 1 thru 4 >> "), std::string::npos) << s.dump();
    s.quit();
}

// A day of 60 items: each time the day is taken out (at start and when its
// list opens) one message counts the ten left in the month, and one key goes on.
TEST(DayList, TooManyItemsForOneDayStayInTheMonth) {
    Harness s;
    // A day list takes 50 items, so 10 of these 60 stay behind in the month.
    std::vector<Record> day(60, item(march(15), 900, "same"));
    s.write_file("MAR85.MON", file_image(day));
    s.write_readable_config();
    s.start_at_menu("3/15/85");  // today's items are taken out once at start
    EXPECT_EQ(trimmed(line(s, 18)), "Too many daily appts.") << s.dump();
    EXPECT_EQ(trimmed(line(s, 19)), "Please delete unnecessary appts.");
    EXPECT_EQ(trimmed(line(s, 20)), "10 items are not shown.");
    s.press(key::kEnter);
    EXPECT_EQ(s.text(0, 21, 28), "Select Function 1 thru 4 >> ") << s.dump();
    EXPECT_EQ(trimmed(line(s, 18)), "") << "the message is gone with its key";
    s.press({key::kF1, key::kEnter, key::kEnter});
    EXPECT_EQ(trimmed(line(s, 18)), "Too many daily appts.") << s.dump();
    EXPECT_EQ(trimmed(line(s, 20)), "10 items are not shown.");
    s.press(key::kEnter);
    EXPECT_EQ(s.text(0, 18, 16), "Enter Option >> ") << s.dump();
    // The day's list is full, so an add is refused although the month has plenty of room.
    s.press(key::kF5);
    EXPECT_EQ(trimmed(line(s, 18)), "ERROR - too many appts for this day!") << s.dump();
    s.press(key::kEnter);
    s.quit();
    // The ten items that were not shown are saved with the fifty that were.
    EXPECT_EQ(month_file(s).size(), 60u);
}

// A hang-up while the day's overflow message waits: the items already taken out are saved too.
TEST(DayList, HangUpAtTheFullDayMessageKeepsEveryItem) {
    Harness s;
    // One more than a day takes, so the message appears, plus an appointment on the 2nd that stays
    // in the month: 52 records must survive.
    std::vector<Record> month(51, item(march(15), 900, "same"));
    month.push_back(item(march(2), 900, "other day", kAppointment));
    s.write_file("MAR85.MON", file_image(month));
    s.write_readable_config();
    s.start_at_menu("3/15/85");
    // The first Enter answers the message shown at start. The other keys open the list, which
    // takes the day out again and stops at the same message.
    s.press({key::kEnter, key::kF1, key::kEnter, key::kEnter});
    ASSERT_EQ(s.text(0, 18, 21), "Too many daily appts.") << s.dump();
    s.platform().hang_up();
    s.quit();
    EXPECT_EQ(records_of(s.read_file("MAR85.MON")).size(), month.size());
}

TEST(DayList, HangUpKeepsTheOpenDaysItems) {
    Harness s;
    s.write_file("MAR85.MON", file_image(numbered_items(3)));
    open_day_list(s, "3/15/85");
    s.press(key::kF5);
    // Answers time and amount, so the hang-up comes at the kind question. The half-entered item is
    // dropped and the three stored ones are saved.
    s.type("7\r\r");
    s.platform().hang_up();
    s.quit();
    EXPECT_EQ(month_file(s).size(), 3u);
}

}  // namespace
}  // namespace kelm::test
