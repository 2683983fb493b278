// SPDX-License-Identifier: MIT
// Reports: the dialog, the filter, screen pages of seven, printed pages of
// fifty, the headings and the total.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace kelm::test {
namespace {

using accountant::kAppointment;
using accountant::kBusiness;
using accountant::kCompleted;
using accountant::kTaxable;

constexpr calendar::PackedDate march(int day) { return calendar::pack_date(1985, 3, day); }

// The record is taken by value and handed back, so the call can wrap item() right inside a list of
// records.
Record with_amount(Record r, std::string_view amount) {
    calendar::parse_amount(amount, r.amount);
    return r;
}

// The answers of the report dialog: four keys, the two day fields, print or not.
struct Answers {
    // The letter x is none of the choices, and the dialog takes any other key as "both". A default
    // Answers therefore asks for the whole month, printed.
    char kind = 'x', status = 'x', business = 'x', tax = 'x';
    // An empty string means that Return is pressed on the empty field. Cases that name members
    // must keep the order of declaration, as designated initializers require.
    std::string first_day = {}, last_day = {};
    bool print = true;
};

// Each test calls start() once and then report() as often as it needs. Printed output piles up in
// the harness, so a test with several reports has to remember where each one began.
class ReportScreen : public ::testing::Test {
protected:
    // Starts on 15 March 1985 with the month file and opens the month calendar
    // of March, or of the month `right` steps later.
    void start(const std::vector<Record>& march_items, const std::vector<Record>& perpetuals = {},
               const std::string& month_file = "MAR85.MON", int right = 0) {
        s.write_readable_config();
        s.write_file(month_file, file_image(march_items));
        if (!perpetuals.empty()) s.write_file("PERPETS.MRT", file_image(perpetuals));
        s.start_at_menu("3/15/85");
        s.press(key::kF1);
        // Right only changes the month that is viewed; the Return after the loop loads it and
        // opens its calendar.
        for (int i = 0; i < right; ++i) s.press(key::kRight);
        s.press(key::kEnter);
        // F8 is pressed next, and it opens the report dialog from the month calendar, so the
        // prompt of that screen is checked first.
        ASSERT_NE(s.dump().find("Select Day >> "), std::string::npos) << s.dump();
    }
    void report(const Answers& a) {
        s.press(key::kF8);
        // These four questions take a single key without Return, while the two day fields after
        // them each need one.
        for (char k : {a.kind, a.status, a.business, a.tax}) s.type(std::string(1, k));
        s.type(a.first_day);
        s.press(key::kEnter);
        s.type(a.last_day);
        s.press(key::kEnter);
        // With y the report runs through to its end and the calendar is back; with n the test is
        // left at the first page prompt and has to answer it.
        s.type(a.print ? "y" : "n");
    }
    // Descriptions of the item lines printed from byte `from` on, in their order.
    std::vector<std::string> printed_items(std::size_t from) {
        std::vector<std::string> out;
        const std::string p = s.printed().substr(from);
        // Each line is taken from behind one line end up to the next carriage return. The text
        // before the first line end is skipped, which is the report's title.
        for (std::size_t at = 0; (at = p.find("\r\n", at)) != std::string::npos;) {
            at += 2;
            const std::string line = p.substr(at, p.find('\r', at) - at);
            // An item line begins with a date such as 03/10/85, with slashes at positions 2 and 5,
            // and its description starts at column 41. Headings, the range line and the total fail
            // this test and drop out.
            if (line.size() > 41 && line[2] == '/' && line[5] == '/') out.push_back(line.substr(41));
        }
        return out;
    }
    bool on_screen(std::string_view text) { return s.dump().find(text) != std::string::npos; }

    Harness s;
};

TEST_F(ReportScreen, TheFilterSelectsKindStatusBusinessTaxAndDays) {
    // Each record differs from the others in what a filter can ask for. The withdrawn and the
    // replaced one appear in none of the results below, whatever the answers are.
    const std::vector<Record> month = {
        item(march(2), 900, "appt-pers", kAppointment),
        item(march(5), 1000, "appt-bus-tax", kAppointment | kBusiness | kTaxable),
        item(march(10), 930, "oblig-done-tax", kTaxable, kCompleted),
        item(march(12), 0, "oblig-bus", kBusiness),
        item(march(15), 800, "withdrawn", 0, accountant::kWithdrawn),
        item(march(16), 800, "replaced", 0, accountant::kReplaced),
        item(march(31), 1700, "last-day", kAppointment),
    };
    // A monthly item on the 25th: its instance in March has status perpetual.
    Record monthly = item(0x600 + 25, 1200, "monthly", 0, accountant::kPerpetual);
    monthly.start = calendar::pack_date(1985, 1, 1);

    struct Case {
        Answers answers;
        std::vector<std::string> listed;
    };
    // The order is by date, which puts the expanded monthly item of the 25th before the item of
    // the 31st, although it comes from another file.
    const std::vector<std::string> all = {"appt-pers", "appt-bus-tax", "oblig-done-tax", "oblig-bus", "monthly",
                                          "last-day"};
    // Status a lists whatever is not completed, so the perpetual instance counts as active. A day
    // outside the month, such as 35, 0, -3 or 32, is treated as if the field were empty. A range
    // that runs backwards, 20 to 5, is kept as given and matches nothing.
    const std::vector<Case> cases = {
        {{}, all},
        {{.kind = 'a'}, {"appt-pers", "appt-bus-tax", "last-day"}},
        {{.kind = 'o'}, {"oblig-done-tax", "oblig-bus", "monthly"}},
        {{.status = 'a'}, {"appt-pers", "appt-bus-tax", "oblig-bus", "monthly", "last-day"}},
        {{.status = 'c'}, {"oblig-done-tax"}},
        {{.business = 'b'}, {"appt-bus-tax", "oblig-bus"}},
        {{.business = 'p'}, {"appt-pers", "oblig-done-tax", "monthly", "last-day"}},
        {{.tax = 't'}, {"appt-bus-tax", "oblig-done-tax"}},
        {{.tax = 'n'}, {"appt-pers", "oblig-bus", "monthly", "last-day"}},
        {{.kind = 'o', .status = 'c', .tax = 't'}, {"oblig-done-tax"}},
        {{.first_day = "10"}, {"oblig-done-tax", "oblig-bus", "monthly", "last-day"}},
        {{.first_day = "10", .last_day = "12"}, {"oblig-done-tax", "oblig-bus"}},
        {{.last_day = "5"}, {"appt-pers", "appt-bus-tax"}},
        {{.first_day = "35"}, all},
        {{.first_day = "0", .last_day = "-3"}, all},
        {{.last_day = "32"}, all},
        {{.first_day = "20", .last_day = "5"}, {}},
    };
    // One session serves all cases, so a filter value left over from the report before would show
    // up as a wrong list in the next.
    start(month, {monthly});
    for (const Case& c : cases) {
        // The size before the report marks where its own output begins.
        const std::size_t before = s.printed().size();
        report(c.answers);
        EXPECT_EQ(printed_items(before), c.listed) << "answers " << c.answers.kind << c.answers.status << c.answers.business
                                    << c.answers.tax << " days '" << c.answers.first_day << "' to '"
                                    << c.answers.last_day << "'";
    }
    s.quit();
}

TEST_F(ReportScreen, DialogEchoesTheFirstThreeAnswersHighlighted) {
    // An empty month is enough here, since only the questions and the filter they produce are
    // looked at.
    start({});
    s.press(key::kF8);
    EXPECT_EQ(s.text(0, 19, 26), "List Appts/Obligs/Both >> ");
    s.type("o");
    EXPECT_EQ(s.text(0, 19, 32), "List Appts/Obligs/Both >> Obligs");
    // The prompt is 26 characters long, so the echoed answer starts at column 26. The third prompt
    // has 27, hence the column 27 further down.
    EXPECT_EQ(s.attr(26, 19), 0x0E);
    EXPECT_EQ(s.attr(0, 19), 0x1F) << "the prompt itself is not highlighted";
    s.type("c");
    EXPECT_EQ(s.text(0, 20, 33), " Active/Complete/Both >> Complete");
    s.press(key::kEsc);
    EXPECT_EQ(s.text(0, 21, 31), " Business/Personal/Both >> Both") << "Esc counts as any other key";
    EXPECT_EQ(s.attr(27, 21), 0x0E);
    s.type("t");
    EXPECT_EQ(s.row(22).find("Taxable"), std::string::npos) << "the prompt area is cleared after the tax question";
    EXPECT_EQ(s.text(0, 18, 16), "Starting Day >> ");
    s.type("3");
    s.press(key::kEnter);
    EXPECT_EQ(s.text(0, 19, 16), "  Ending Day >> ");
    s.press(key::kEnter);
    EXPECT_EQ(s.text(0, 21, 20), "PRINT List (Y/N) >> ");
    s.type("n");
    const accountant::ReportFilter& f = s.organiser().appointments().report().filter();
    // The second choice of a question is stored as 2 and "both" as 3, so Esc at the business
    // question gives 3. The tax answer t is stored as 2.
    EXPECT_EQ(f.kind, 2);
    EXPECT_EQ(f.status, 2);
    EXPECT_EQ(f.business, 3);
    EXPECT_EQ(f.tax, 2);
    EXPECT_EQ(f.first_day, 3);
    EXPECT_EQ(f.last_day, 31) << "a given starting day fills in the month's last day";
    EXPECT_FALSE(f.print);
    s.quit();
}

TEST_F(ReportScreen, PrintedReportByteForByteAndTheBookIsSortedAfterwards) {
    // The records are out of order on purpose. The one on the 11th lies within the days asked for
    // and is left out because it is not completed.
    start({with_amount(item(march(12), 0, "oblig-bus", kBusiness), "1,250.00"),
           item(march(11), 0, "outside", 0),
           with_amount(item(march(10), 930, "oblig-done-tax", kTaxable, kCompleted), "12.50"),
           item(march(10), 800, "earlier", kAppointment)});
    report({.status = 'c', .first_day = "10", .last_day = "12"});
    // The total adds up the listed items alone: 12.50, without the 1,250.00 of the active item.
    // The completed status is printed as three asterisks.
    EXPECT_EQ(s.printed(),
              "Appts/Obligs: March, 1985 - Pg 1\r\n"
              "  Completed ONLY\r\n"
              "From March 10 to 12\r\n"
              "Date      Time        $Amount$   Status  Description\r\n"
              "03/10/85  9:30A         12.50T     ***   oblig-done-tax\r\n"
              "Total Amount =       12.50\r\r\n\r\n*** end of list ***\f");
    EXPECT_EQ(s.text(0, 21, 14), "Select Day >> ") << "no page prompt when printing";

    std::vector<std::string> order;
    for (const Record& r : s.organiser().appointment_book().month.records().records()) order.emplace_back(r.text());
    // The book's own records are now in order of date and time, 800 before 930 on the 10th,
    // including those the report left out.
    EXPECT_EQ(order, (std::vector<std::string>{"earlier", "oblig-done-tax", "outside", "oblig-bus"}));

    const std::size_t before = s.printed().size();
    report({.kind = 'a', .business = 'p', .tax = 'n'});
    // The title and the second line follow the answers, and the line with the days is missing
    // because none were given. The one item has no amount, so the total is left blank instead of
    // showing zero.
    EXPECT_EQ(s.printed().substr(before),
              "Appts: March, 1985 - Pg 1\r\n"
              "  Personal Non-Tax ONLY\r\n"
              "Date      Time        $Amount$   Status  Description\r\n"
              "03/10/85  8:00A                          earlier\r\n"
              "Total Amount =            \r\r\n\r\n*** end of list ***\f");
    s.quit();
}

TEST_F(ReportScreen, PrintedReportOf120ItemsHasThreePagesOfFifty) {
    std::vector<Record> month;
    for (int i = 0; i < 120; ++i)
        month.push_back(with_amount(item(march(i / 4 + 1), 800 + i % 4, "item " + std::to_string(i)), "1.00"));
    month.push_back(item(march(31), 900, "not an appointment"));
    // The flags are set by the text: the 120 items become appointments and the record of the 31st
    // an obligation. It comes after the last match and must neither be counted nor open a fourth
    // page.
    for (Record& r : month) r.flags = r.text().starts_with("item") ? kAppointment : 0;
    start(month);
    report({.kind = 'a'});
    const std::string p = s.printed();
    std::vector<std::string> sheets;
    for (std::size_t from = 0, ff; (ff = p.find('\f', from)) != std::string::npos; from = ff + 1)
        sheets.push_back(p.substr(from, ff - from));
    ASSERT_EQ(sheets.size(), 3u) << p;
    const int per_sheet[] = {50, 50, 20};
    for (int n = 0; n < 3; ++n) {
        const std::string& sheet = sheets[n];
        EXPECT_TRUE(sheet.starts_with("Appts: March, 1985 - Pg " + std::to_string(n + 1) + "\r\n")) << sheet;
        int items = 0;
        // The line end in the pattern ties the match to the start of a line, so each item line
        // counts once.
        for (std::size_t at = 0; (at = sheet.find("\r\n03/", at)) != std::string::npos; ++at) ++items;
        EXPECT_EQ(items, per_sheet[n]) << "sheet " << n + 1;
        EXPECT_EQ(sheet.find("Total") != std::string::npos, n == 2) << "sheet " << n + 1;
    }
    // The total runs on over the page breaks: 120 items at 1.00 make 120.00, not the 20.00 of the
    // last sheet.
    EXPECT_NE(sheets[2].find("item 119\r\nTotal Amount =      120.00\r\r\n\r\n*** end of list ***"), std::string::npos)
        << sheets[2];
    EXPECT_TRUE(p.ends_with("*** end of list ***\f"));
    EXPECT_FALSE(on_screen("Press RETURN"));
    EXPECT_FALSE(on_screen("item 0")) << "nothing of a printed report reaches the screen";
    s.quit();
}

// Seven appointments on days 1..7, then the given number of further records.
std::vector<Record> seven_appointments_then(int more_appointments, int obligations) {
    std::vector<Record> month;
    // One appointment a day keeps the order plain, and the obligations from the 20th on come after
    // them, so a report on appointments meets them once its matches are used up.
    for (int d = 1; d <= 7 + more_appointments; ++d)
        month.push_back(item(march(d), 900, "appt " + std::to_string(d), kAppointment));
    for (int i = 0; i < obligations; ++i) month.push_back(item(march(20 + i), 900, "oblig", 0));
    return month;
}

TEST_F(ReportScreen, SevenMatchesFollowedByOthersTakeTwoScreenPages) {
    // Seven appointments fill the page, but three records still follow in the book. That none of
    // them matches does not matter: the page ends here and the total moves to a second one.
    start(seven_appointments_then(0, 3));
    report({.kind = 'a', .print = false});
    EXPECT_EQ(s.text(0, 0, 25), "Appts: March, 1985 - Pg 1") << s.dump();
    EXPECT_EQ(s.text(0, 2, 39), "Date      Time        $Amount$   Status");
    EXPECT_EQ(s.text(0, 3, 26), "03/01/85  9:00A           ");
    EXPECT_EQ(s.text(0, 4, 16), "          appt 1");
    EXPECT_EQ(s.text(0, 16, 16), "          appt 7");
    EXPECT_FALSE(on_screen("Total Amount"));
    EXPECT_EQ(s.text(0, 21, 28), "Press RETURN to continue >> ");

    s.press(key::kEnter);
    EXPECT_EQ(s.text(0, 0, 25), "Appts: March, 1985 - Pg 2") << s.dump();
    EXPECT_FALSE(on_screen("appt")) << "every page starts on a cleared window";
    // With no item left for this page, the total takes the first item line.
    EXPECT_EQ(s.text(0, 3, 26), "Total Amount =            ");
    EXPECT_EQ(s.text(0, 5, 19), "*** end of list ***");
    EXPECT_EQ(s.text(0, 21, 28), "Press RETURN to continue >> ");
    s.press(key::kEnter);
    EXPECT_EQ(s.text(0, 21, 14), "Select Day >> ") << s.dump();
    s.quit();
}

TEST_F(ReportScreen, EightMatchesPutTheEighthWithTheTotalOnPageTwo) {
    start(seven_appointments_then(1, 0));
    report({.kind = 'a', .print = false});
    EXPECT_FALSE(on_screen("Total Amount"));
    s.press(key::kEnter);
    EXPECT_EQ(s.text(0, 0, 25), "Appts: March, 1985 - Pg 2") << s.dump();
    EXPECT_EQ(s.text(0, 4, 16), "          appt 8");
    EXPECT_EQ(s.text(0, 5, 15), "Total Amount = ");
    s.quit();
}

TEST_F(ReportScreen, SevenMatchesAtTheEndFitOnePage) {
    start(seven_appointments_then(0, 0));
    report({.print = false});
    EXPECT_EQ(s.text(0, 16, 16), "          appt 7") << s.dump();
    EXPECT_EQ(s.text(0, 17, 15), "Total Amount = ");
    EXPECT_EQ(s.text(0, 19, 19), "*** end of list ***");
    EXPECT_EQ(s.text(0, 21, 28), "Press RETURN to continue >> ");
    s.type("z");
    EXPECT_EQ(s.text(0, 21, 14), "Select Day >> ") << "any key ends the report";
    s.quit();
}

TEST_F(ReportScreen, EscAtAPagePromptEndsTheReportAtOnce) {
    start(seven_appointments_then(1, 0));
    report({.print = false});
    // The eighth item and the total were still to come, so their absence shows that Esc drops the
    // remaining pages instead of turning to the next.
    s.press(key::kEsc);
    EXPECT_EQ(s.text(0, 21, 14), "Select Day >> ") << s.dump();
    EXPECT_FALSE(on_screen("Total Amount"));
    EXPECT_TRUE(s.printed().empty());
    s.quit();
}

TEST_F(ReportScreen, StartingDayAloneRunsToTheMonthsLastDay) {
    // The program starts in March, so the last argument moves one month on to April, whose 30 days
    // tell its last day apart from a fixed 31.
    start({item(calendar::pack_date(1985, 4, 9), 0, "ninth"), item(calendar::pack_date(1985, 4, 10), 0, "tenth"),
           item(calendar::pack_date(1985, 4, 30), 0, "thirtieth")},
          {}, "APR85.MON", 1);
    // None of the three items is marked business, so the title lines can be checked above an empty
    // list.
    report({.business = 'b', .first_day = "10", .print = false});
    EXPECT_EQ(s.text(0, 0, 32), "Appts/Obligs: April, 1985 - Pg 1") << s.dump();
    EXPECT_EQ(s.text(0, 1, 15), "  Business ONLY");
    EXPECT_EQ(s.text(0, 2, 20), "From April 10 to 30 ");
    EXPECT_FALSE(on_screen("ninth")) << "nothing before the starting day, and the business filter lists none";
    // This Return answers the page prompt of the first report; without it the next F8 would be
    // taken as that answer.
    s.press(key::kEnter);

    report({.first_day = "10", .print = false});
    EXPECT_EQ(s.text(0, 1, 3), "   ") << "all choices at both leave the second line blank";
    EXPECT_FALSE(on_screen("ninth"));
    // The ten blanks tie the match to a description line, whose text begins at column 10.
    EXPECT_TRUE(on_screen("          tenth"));
    EXPECT_TRUE(on_screen("          thirtieth"));
    s.quit();
}

}  // namespace
}  // namespace kelm::test
