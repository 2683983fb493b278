// SPDX-License-Identifier: MIT
// kelm agenda prints what the day list shows for the same days: own items,
// perpetual instances without their withdrawn and replaced occurrences,
// obligations carried over up to today, completed marks, times, amounts and
// tax marks. The month's report as CSV is read from the same book.
#include <gtest/gtest.h>

#include "cli/agenda.h"
#include "cli/run_kelm.h"
#include "interchange/csv.h"
#include "interchange/text.h"
#include "screens/accountant/screen_fixture.h"

namespace kelm::test {
namespace {

using accountant::kAppointment;
using accountant::kBusiness;
using accountant::kCompleted;
using accountant::kReplaced;
using accountant::kTaxable;
using accountant::kWithdrawn;
using accountant::Recurrence;

// These tests write a small book for March 1985 and check two renderings of it, the agenda text
// and the CSV report. For the agenda, the day list is driven by key presses, its rows are read
// back from the screen, and the result must equal agenda_text character for character. For the
// report, one test sends the file through the kelm program and Python's csv reader, and another
// calls report_csv on records directly. Where a book is used, write_book has to run before the
// screen or the program reads the folder.
constexpr calendar::PackedDate march(int day) { return calendar::pack_date(1985, 3, day); }

// Takes the record by value, so the caller's item is not changed and calls can be nested inside an
// initialiser list. Nothing here checks that the text parsed, so pass well-formed amounts such as
// "12.50".
Record with_amount(Record r, const char* amount) {
    calendar::parse_amount(amount, r.amount);
    return r;
}

// 14..17 March 1985, today the 15th.
void write_book(Harness& s) {
    // Times are hours times 100 plus minutes: 1230 is 12:30 and 0 means no time. The withdrawn and
    // replaced items carry the same text and the same 600 as the daily perpetual below, one for
    // the 16th and one for the 17th. The bytes 82 and AB are é and ½ in code page 437.
    s.write_file("MAR85.MON",
                 file_image({item(march(14), 900, "Call bank"),
                             with_amount(item(march(15), 1230, "Lunch with Al", kAppointment | kBusiness | kTaxable),
                                         "1250.00"),
                             item(march(15), 0, "No time"), item(march(15), 800, "Done", 0, kCompleted),
                             item(march(16), 600, "Stretch", 0, kWithdrawn), item(march(17), 600, "Stretch", 0, kReplaced),
                             with_amount(item(march(17), 630, "Stretch later", kAppointment), "12.50"),
                             item(march(16), 1000, "Caf\x82 \xAB", kAppointment)}));
    // The appointment flag is what brings this perpetual into the --kind appointments report
    // further down.
    Record stretch = perpetual(accountant::recurrence_code(Recurrence::kDaily, 0), "Stretch", 600);
    stretch.flags = kAppointment;
    s.write_file("PERPETS.MRT",
                 file_image({stretch, perpetual(accountant::recurrence_code(Recurrence::kWeekly, 6), "Review", 1700,
                                                calendar::pack_date(1985, 3, 10))}));
}

// The shown day list in the agenda's form: the title, and the headings and
// each item's two lines when there are items.
std::string shown_day(Harness& s) {
    // The screen holds code page 437 and the agenda is UTF-8, so rows are converted before they
    // are compared.
    auto text_of = [&](int row) { return trimmed(interchange::utf8_of_cp437(line(s, row))); };
    std::string title = text_of(0);
    // Drops the blanks before the title. A blank title row would make substr throw, so a day list
    // must be on the screen.
    std::string out = title.substr(title.find_first_not_of(' ')) + "\n";
    std::string items;
    // Seven items of two rows each, rows 2 to 15. A pair is skipped only when both rows are blank,
    // so an item with an empty second line still gives two lines.
    for (int row = 2; row < 16; row += 2)
        if (!text_of(row).empty() || !text_of(row + 1).empty()) items += text_of(row) + "\n" + text_of(row + 1) + "\n";
    if (!items.empty()) out += trimmed(std::string(accountant::kDayListHeadings)) + "\n" + items;
    return out;
}

TEST(Agenda, PrintsWhatTheDayListShows) {
    Harness s;
    write_book(s);
    cli::BookView book(s.dir());
    open_day_list(s, "3/15/85");
    // The list was opened on the 15th; one step back starts the loop on the 14th.
    s.press('-');
    std::string shown;
    for (int day = 14; day <= 17; ++day) {
        // A blank line stands between days, not before the first or after the last.
        if (day > 14) shown += "\n";
        shown += shown_day(s);
        s.press('+');
    }
    const std::string agenda = cli::agenda_text(book, {14, 3, 1985}, 4, march(15));
    // Equality alone would also hold if both sides lacked a row, so named parts are looked for
    // next. The last search starts at Saturday the 16th, past the Stretch of earlier days, and its
    // newline keeps "Stretch later" from matching.
    EXPECT_EQ(agenda, shown);
    // The fixture shows every kind of row.
    for (const char* part : {"Call bank", "12:30P      1250.00T      A   B", "***", "Stretch later", "Café ½",
                             "Sunday, March 17, 1985"})
        EXPECT_NE(agenda.find(part), std::string::npos) << part << "\n" << agenda;
    // Withdrawn on the 16th, replaced on the 17th.
    EXPECT_EQ(agenda.find("          Stretch\n", agenda.find("Saturday")), std::string::npos) << agenda;
}

TEST(Agenda, StopsAfterTheLastSupportedDay) {
    TempFolder empty;
    cli::BookView book(empty.path());
    // Five days are asked for and one comes back: a day without items is its title alone.
    EXPECT_EQ(cli::agenda_text(book, {31, 12, 2099}, 5, march(15)), "Thursday, December 31, 2099\n");
}

TEST(ReportCsv, ReadByPythonsReaderWithItsTotal) {
    Harness s;
    write_book(s);
    // The program goes to the shell in single quotes, so it may hold only double quotes itself.
    // With newline="" the csv module handles the row ends.
    const std::string program =
        "import sys, csv\n"
        "for row in csv.reader(open(sys.argv[1], encoding=\"utf-8\", newline=\"\")): print(\"|\".join(row))\n";
    const std::filesystem::path file = s.dir() / "report.csv";
    const KelmRun r = run_kelm("-D . export --csv report.csv --report 3/85 --kind appointments --from 15 --to 17", s.dir());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string command = "/usr/bin/python3 -c '" + program + "' report.csv";
    FILE* pipe = ::popen(("cd '" + s.dir().string() + "' && " + command).c_str(), "r");
    std::string rows;
    for (int c; (c = std::fgetc(pipe)) != EOF;) rows += static_cast<char>(c);
    ::pclose(pipe);
    // The total is 1250.00 + 12.50. Stretch appears on the 15th alone, because the 16th is
    // withdrawn and the 17th replaced.
    EXPECT_EQ(rows,
              "date|time|amount|taxable|kind|business/personal|status|description\n"
              "1985-03-15|06:00|0.00|non-taxable|appointment|personal|perpetual|Stretch\n"
              "1985-03-15|12:30|1250.00|taxable|appointment|business|active|Lunch with Al\n"
              "1985-03-16|10:00|0.00|non-taxable|appointment|personal|active|Café ½\n"
              "1985-03-17|06:30|12.50|non-taxable|appointment|personal|active|Stretch later\n"
              "total||1262.50|||||\n");
}

TEST(ReportCsv, GivesEveryTimeOfTheBookIncludingTheEndOfTheDay) {
    const std::vector<Record> records = {item(march(15), 0, "Untimed"), item(march(15), 930, "Morning"),
                                         item(march(15), 1200, "Noon"), item(march(15), 2400, "End of day")};
    std::string times;
    const std::string csv = interchange::report_csv(records);
    // Starts after the heading row and relies on a row beginning with "total" to stop.
    for (std::size_t row = csv.find("\r\n") + 2; csv.compare(row, 5, "total") != 0; row = csv.find("\r\n", row) + 2) {
        // The time is the second field, between the first and second commas. The untimed item
        // gives an empty one, hence the leading bar in the expected text.
        const std::size_t time = csv.find(',', row) + 1;
        times += csv.substr(time, csv.find(',', time) - time) + "|";
    }
    EXPECT_EQ(times, "|09:30|12:00|24:00|") << csv;
}

}  // namespace
}  // namespace kelm::test
