// Reports: the items of the loaded month that pass the filter chosen in the
// dialog, in date and time order, seven a page on the screen or fifty a sheet
// on the printer, ended by the total of their amounts.
#include "accountant/accountant.h"

#include "calendar/fields.h"
#include "console/fields.h"
#include "platform/keys.h"

namespace kelm::accountant {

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

// The filter test of one record; the day range counts from 1 to the month's
// length where a bound was not given.
bool passes_filter(const Record& r, const ReportFilter& f, int month_length) {
    if (r.status > kCompleted) return false;
    if (f.kind == 1 && !r.has(kAppointment)) return false;
    if (f.kind == 2 && r.has(kAppointment)) return false;
    if (f.tax == 1 && r.has(kTaxable)) return false;
    if (f.tax == 2 && !r.has(kTaxable)) return false;
    if (f.business == 1 && !r.has(kBusiness)) return false;
    if (f.business == 2 && r.has(kBusiness)) return false;
    if (f.status == 1 && r.status == kCompleted) return false;
    if (f.status == 2 && r.status != kCompleted) return false;
    const int lo = f.first_day == 0 ? 1 : f.first_day;
    const int hi = f.last_day == 0 ? month_length : f.last_day;
    const int day = calendar::day_of(r.date);
    return lo <= day && day <= hi;
}

// The heading of page n: the kind and month, the chosen restrictions, the day
// range when one was given (which fills in the missing bound), the column titles.
void print_report_heading(console::Console& con, ReportFilter& f, const calendar::ViewedDate& viewed, int n) {
    if (n > (f.print ? 1 : 0)) con.new_page();
    con.print_string(f.kind == 1 ? "Appts: " : f.kind == 2 ? "Obligs: " : "Appts/Obligs: ");
    con.print_string(calendar::month_name(viewed.month));
    con.print_comma();
    con.print_string(std::to_string(viewed.year));
    con.print_string(" - Pg ");
    con.print_string(std::to_string(n));

    con.print_string("\n  ");
    bool restricted = false;
    auto word = [&](int choice, std::string_view one, std::string_view two) {
        if (choice == 3) return;
        con.print_string(choice == 1 ? one : two);
        restricted = true;
    };
    word(f.status, "Active ", "Completed ");
    word(f.business, "Business ", "Personal ");
    word(f.tax, "Non-Tax ", "Taxable ");
    if (restricted) con.print_string("ONLY");

    if (f.first_day != 0 || f.last_day != 0) {
        if (f.first_day == 0) f.first_day = 1;
        if (f.last_day == 0) f.last_day = calendar::month_length(viewed);
        con.print_string("\nFrom ");
        con.print_string(calendar::month_name(viewed.month));
        con.print_blank();
        con.print_string(std::to_string(f.first_day));
        con.print_string(" to ");
        con.print_string(std::to_string(f.last_day));
    }
    con.print_string("\nDate      Time        $Amount$   Status");
    if (f.print) con.print_string("  Description");
}

// One listed item: date, time, amount, tax mark and completion mark; the
// description on the same line on paper, on the next line on the screen.
void print_report_item(console::Console& con, const Record& r, bool print) {
    con.new_line();
    con.print_string(calendar::format_date(r.date));
    con.print_blank();
    con.print_string(calendar::format_time(r.time));
    con.print_blank();
    con.print_string(calendar::format_amount(r.amount));
    con.put_character(r.has(kTaxable) ? 'T' : ' ');
    if (r.status == kCompleted) {
        con.print_spaces(5);
        con.print_string("***");
    } else {
        con.print_spaces(8);
    }
    if (print) {
        con.print_spaces(3);
    } else {
        con.new_line();
        con.print_spaces(10);
    }
    con.print_string(r.text());
}

}  // namespace

// Asks kind, status, business and tax, the day range and where to list; no
// answer cancels, every key means "both", "not given" or "the screen".
void Accountant::report_dialog() {
    m_filter = ReportFilter{};
    m_filter.kind = ask_choice(m_con, 19, "List Appts/Obligs/Both >> ", 'A', "Appts", 'O', "Obligs");
    m_filter.status = ask_choice(m_con, 20, " Active/Complete/Both >> ", 'A', "Active", 'C', "Complete");
    m_filter.business = ask_choice(m_con, 21, " Business/Personal/Both >> ", 'B', "Business", 'P', "Personal");

    m_con.clear_window_line(22);
    m_con.print_string(" Taxable/Non-Tax/Both >> ");
    const int tax = m_con.read_key();
    m_filter.tax = tax == 'N' ? 1 : tax == 'T' ? 2 : 3;

    m_con.clear_prompt_area();
    const int length = calendar::month_length(m_viewed);
    m_con.print_string("Starting Day >> ");
    m_filter.first_day = console::read_bounded_number(m_con, length);
    m_con.print_string("\n  Ending Day >> ");
    m_filter.last_day = console::read_bounded_number(m_con, length);
    m_con.print_string("\n\nPRINT List (Y/N) >> ");
    m_filter.print = m_con.read_key() == 'Y';
}

// Sorts the month book and lists the items that pass the filter, page by page,
// adding up their amounts; on the screen each page waits for a key, Esc stops.
void Accountant::run_report() {
    calendar::Amount total{};
    const bool print = m_filter.print;
    m_con.set_print_mode(print);
    const int page_size = print ? kPrintedPageSize : kScreenPageSize;
    const int length = calendar::month_length(m_viewed);
    sort_by_date_and_time();

    int next = 0;
    for (int page = 1;; ++page) {
        print_report_heading(m_con, m_filter, m_viewed, page);
        for (int listed = 0; next < m_book.count() && listed < page_size; ++next) {
            const Record& r = m_book[next];
            if (!passes_filter(r, m_filter, length)) continue;
            calendar::add_amounts(total, total, r.amount);
            print_report_item(m_con, r, print);
            ++listed;
        }
        const bool last = next >= m_book.count();
        if (last) {
            m_con.print_string("\nTotal Amount = ");
            m_con.print_string(calendar::format_amount(total));
            m_con.end_listing();
        }
        if (!print) {
            m_con.clear_bottom_prompt_line();
            m_con.print_string("Press RETURN to continue >> ");
            if (m_con.read_key() == key::kEsc) return;
        }
        if (last) return;
    }
}

}  // namespace kelm::accountant
