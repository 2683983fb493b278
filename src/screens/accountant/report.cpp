// SPDX-License-Identifier: MIT
#include "screens/accountant/report.h"

#include "calendar/fields.h"
#include "console/fields.h"
#include "platform/keys.h"

namespace kelm::accountant::screens {

namespace {

constexpr int kScreenPageSize = 7;
constexpr int kPrintedPageSize = 50;

// Asks a one-key question on a window line and echoes the answer highlighted;
// returns 1 or 2 for the two letters, 3 for any other key.
int ask_choice(console::Console& con, int line, std::string_view prompt, int first, std::string_view first_echo,
               int second, std::string_view second_echo) {
    con.clear_window_line(line);
    con.print_string(prompt);
    con.highlight_on();
    const int k = con.read_key();
    // Any key but the two letters counts as "Both", Esc included; no question is asked twice.
    int choice = 3;
    std::string_view echo = "Both";
    if (k == first) {
        choice = 1;
        echo = first_echo;
    } else if (k == second) {
        choice = 2;
        echo = second_echo;
    }
    con.print_string(echo);
    con.highlight_off();
    return choice;
}

}  // namespace

void Report::dialog() {
    // Starts from a fresh filter, so nothing from an earlier report carries over.
    m_filter = ReportFilter{};
    m_filter.kind = ask_choice(m_con, 19, "List Appts/Obligs/Both >> ", 'A', "Appts", 'O', "Obligs");
    m_filter.status = ask_choice(m_con, 20, " Active/Complete/Both >> ", 'A', "Active", 'C', "Complete");
    m_filter.business = ask_choice(m_con, 21, " Business/Personal/Both >> ", 'B', "Business", 'P', "Personal");

    m_con.clear_window_line(22);
    m_con.print_string(" Taxable/Non-Tax/Both >> ");
    const int tax = m_con.read_key();
    // The numbers run against the order of the prompt: 1 is non-taxable and 2 taxable.
    // print_heading names them in the same order, so the two must change together.
    m_filter.tax = tax == 'N' ? 1 : tax == 'T' ? 2 : 3;

    m_con.clear_prompt_area();
    const int length = calendar::month_length(m_desk.viewed);
    m_con.print_string("Starting Day >> ");
    // A 0 here stands for a bound not given; print_heading fills it in if the other bound was.
    m_filter.first_day = console::read_bounded_number(m_con, length);
    m_con.print_string("\n  Ending Day >> ");
    m_filter.last_day = console::read_bounded_number(m_con, length);
    m_con.print_string("\n\nPRINT List (Y/N) >> ");
    m_filter.print = m_con.read_key() == 'Y';
}

void Report::print_heading(int n) {
    ReportFilter& f = m_filter;
    const calendar::ViewedDate& viewed = m_desk.viewed;
    // On the screen every page clears the window first. On paper page 1 starts on the sheet as it
    // is, and new_page comes only from page 2 on.
    if (n > (f.print ? 1 : 0)) m_con.new_page();
    m_con.print_string(f.kind == 1 ? "Appts: " : f.kind == 2 ? "Obligs: " : "Appts/Obligs: ");
    m_con.print_string(calendar::month_name(viewed.month));
    m_con.print_comma();
    m_con.print_string(std::to_string(viewed.year));
    m_con.print_string(" - Pg ");
    m_con.print_string(std::to_string(n));

    m_con.print_string("\n  ");
    bool restricted = false;
    // Adds a word only for a real restriction. Status 1 with tax 1 and business 3 gives "Active
    // Non-Tax ONLY"; with all three at 3 the line stays empty.
    auto word = [&](int choice, std::string_view one, std::string_view two) {
        if (choice == 3) return;
        m_con.print_string(choice == 1 ? one : two);
        restricted = true;
    };
    word(f.status, "Active ", "Completed ");
    word(f.business, "Business ", "Personal ");
    word(f.tax, "Non-Tax ", "Taxable ");
    if (restricted) m_con.print_string("ONLY");

    if (f.first_day != 0 || f.last_day != 0) {
        // This writes through the reference into m_filter, so the filled bounds also reach the
        // filter test in run and the later headings. With only an ending day of 10, the range
        // becomes 1 to 10.
        if (f.first_day == 0) f.first_day = 1;
        if (f.last_day == 0) f.last_day = calendar::month_length(viewed);
        m_con.print_string("\nFrom ");
        m_con.print_string(calendar::month_name(viewed.month));
        m_con.print_blank();
        m_con.print_string(std::to_string(f.first_day));
        m_con.print_string(" to ");
        m_con.print_string(std::to_string(f.last_day));
    }
    m_con.print_string("\nDate      Time        $Amount$   Status");
    if (f.print) m_con.print_string("  Description");
}

// Date, time, amount, tax mark and completion mark; the description on the
// same line on paper, on the next line on the screen.
void Report::print_item(const Record& r) {
    m_con.new_line();
    m_con.print_string(calendar::format_date(r.date, m_con.date_order()));
    m_con.print_blank();
    m_con.print_string(calendar::format_time(r.time));
    m_con.print_blank();
    m_con.print_string(amount_column(r));
    // Both branches take 8 columns, 5 blanks and three stars or 8 blanks, which keeps the
    // descriptions aligned on paper.
    if (r.status == kCompleted) {
        m_con.print_spaces(5);
        m_con.print_string("***");
    } else {
        m_con.print_spaces(8);
    }
    if (m_filter.print) {
        m_con.print_spaces(3);
    } else {
        m_con.new_line();
        m_con.print_spaces(10);
    }
    m_con.print_string(r.text());
}

void Report::run() {
    calendar::Amount total{};
    const bool print = m_filter.print;
    m_con.set_print_mode(print);
    const int page_size = print ? kPrintedPageSize : kScreenPageSize;
    const int length = calendar::month_length(m_desk.viewed);
    MonthBook& month = m_desk.month;
    month.sort_by_date_and_time();
    const MonthBook::Table& records = month.records();

    // Kept outside the page loop, so each page goes on at the record where the one before stopped.
    int next = 0;
    for (int page = 1;; ++page) {
        // Must come before the records are tested, because the heading completes the day range.
        print_heading(page);
        for (int listed = 0; next < records.count() && listed < page_size; ++next) {
            const Record& r = records[next];
            // Rejected records use up no place on the page and add nothing to the total; only
            // listed items count towards the page size.
            if (!passes_filter(r, m_filter, length)) continue;
            calendar::add_amounts(total, total, r.amount);
            print_item(r);
            ++listed;
        }
        // With an empty month book this holds on page 1 already, so the report is a heading and
        // the total of no items.
        const bool last = next >= records.count();
        if (last) {
            m_con.print_string("\nTotal Amount = ");
            m_con.print_string(calendar::format_amount(total));
            m_con.end_listing();
        }
        if (!print) {
            m_con.clear_bottom_prompt_line();
            m_con.print_string("Press RETURN to continue >> ");
            // Esc on an earlier page ends the report before the total is shown. On paper there is
            // no waiting, and the pages run through to the end.
            if (m_con.read_key() == key::kEsc) return;
        }
        if (last) return;
    }
}

}  // namespace kelm::accountant::screens
