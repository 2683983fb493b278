// The day list: the viewed day's items (and, up to today, the month's unfinished
// obligations of earlier days), seven to a page, with adding, changing,
// deleting, completing, stepping through the days and the daily printout.
#include <algorithm>

#include "accountant/accountant.h"
#include "calendar/fields.h"
#include "platform/keys.h"

namespace kelm::accountant {

namespace {

constexpr int kRowsPerPage = 7;
constexpr std::string_view kDayLegend = "F5-Add    F6-Chng   F7-Del    F8-List";

}  // namespace

void Accountant::open_day_list() {
    if (m_selected_field < 2) m_selected_field = 2;
    if (m_loaded_key != m_viewed.year * 16 + m_viewed.month) switch_loaded_month();
    take_out_the_day();
    draw_day_list();
    ListPlace& place = m_day_place;
    for (;;) {
        // A place left beyond the items (after a deletion) goes back a page.
        while (place.top > 0 && place.top >= m_day.count()) {
            place.top = std::max(0, place.top - kRowsPerPage);
            place.row = 0;
            draw_day_list();
        }
        if (place.row < 0) place.row = 0;
        if (place.top + place.row >= m_day.count()) place.row = m_day.count() - place.top - 1;
        draw_day_row(place.row, true);
        choose_next_alarm();
        m_con.clear_option_line();
        m_con.print_string("Enter Option >> ");
        const int k = m_con.read_key();
        m_con.clear_option_line();
        const DayStep step = act_on_day_key(k);
        if (step == DayStep::kLeave) return;
        if (step == DayStep::kRedraw) draw_day_list();
    }
}

Accountant::DayStep Accountant::act_on_day_key(int k) {
    ListPlace& place = m_day_place;
    const auto leaving = console::leaving_key(k, console::Module::kAppointments,
                                              console::book_screen(console::SubScreen::kCalendarFromDayList));
    if (leaving && leaving->help) {
        m_ctx.navigator.show_help();
        return DayStep::kRedraw;
    }
    if (leaving) {
        return_the_day();
        m_ctx.navigator.follow(*leaving);
        return DayStep::kLeave;
    }
    switch (k) {
    case '+':
        return_the_day();
        if (m_viewed.day < calendar::month_length(m_viewed)) {
            place = {};
            ++m_viewed.day;
        } else {
            m_ctx.navigator.module_switch(console::book_screen(console::SubScreen::kMonthCalendar));
        }
        return DayStep::kLeave;
    case '-':
        return_the_day();
        if (m_viewed.day > 1) {
            place = {};
            --m_viewed.day;
        } else {
            m_ctx.navigator.module_switch(console::book_screen(console::SubScreen::kMonthCalendar));
        }
        return DayStep::kLeave;
    case key::kPgDn:
        if (place.top + kRowsPerPage >= m_day.count()) return DayStep::kStay;
        place.top += kRowsPerPage;
        place.row = 0;
        return DayStep::kRedraw;
    case key::kPgUp:
        if (place.top == 0) return DayStep::kStay;
        place.row = 0;
        place.top = std::max(0, place.top - kRowsPerPage);
        return DayStep::kRedraw;
    case key::kTab: case key::kRight:
        m_selected_field = m_selected_field >= 6 ? 2 : m_selected_field + 1;
        return DayStep::kStay;
    case key::kLeft:
        m_selected_field = m_selected_field <= 2 ? 6 : m_selected_field - 1;
        return DayStep::kStay;
    case key::kDown: return move_cursor_down();
    case key::kUp: return move_cursor_up();
    case '*': complete_item(); return DayStep::kStay;
    case key::kF5: add_item(); return DayStep::kRedraw;
    case key::kF6: change_item(); return DayStep::kStay;
    case key::kF7: delete_item(); return DayStep::kStay;
    case key::kF8: daily_printout(); return DayStep::kRedraw;
    default: return DayStep::kStay;
    }
}

// Down: the next row, or the page scrolls by one item at its last row; after
// the last item the cursor goes back to the page's first row.
Accountant::DayStep Accountant::move_cursor_down() {
    ListPlace& place = m_day_place;
    draw_day_row(place.row, false);
    const bool another = place.top + place.row + 1 < m_day.count();
    if (!another) {
        place.row = 0;
        return DayStep::kStay;
    }
    if (place.row < kRowsPerPage - 1) {
        ++place.row;
        return DayStep::kStay;
    }
    ++place.top;
    return DayStep::kRedraw;
}

// Up: the row above, or the page scrolls back by one item; on the first row of
// the first page the cursor goes to the page's last item.
Accountant::DayStep Accountant::move_cursor_up() {
    ListPlace& place = m_day_place;
    draw_day_row(place.row, false);
    if (place.row > 0) {
        --place.row;
        return DayStep::kStay;
    }
    if (place.top > 0) {
        --place.top;
        return DayStep::kRedraw;
    }
    place.row = kRowsPerPage - 1;
    return DayStep::kStay;
}

// The whole window: the date, the column headings and the page from top.
void Accountant::draw_day_list() {
    m_con.new_page();
    m_con.go_to_in_window(0, 0);
    m_con.print_spaces((40 - static_cast<int>(calendar::viewed_weekday_name(m_viewed).size()) - 16) / 2);
    print_day_title();
    m_con.print_string("\n  Time     $Amount$     O/A P/B");
    m_con.set_legend_line2(kDayLegend);
    sort_day_table();
    for (int row = 0; row < kRowsPerPage; ++row) draw_day_row(row, false);
    m_con.show_legends(0);
}

// Tuesday, March 5, 1985
void Accountant::print_day_title() {
    m_con.print_string(calendar::viewed_weekday_name(m_viewed));
    m_con.print_comma();
    m_con.print_string(calendar::month_name(m_viewed.month));
    m_con.print_blank();
    m_con.print_string(std::to_string(m_viewed.day));
    m_con.print_comma();
    m_con.print_string(std::to_string(m_viewed.year));
}

// Ascending time; items of equal time by date, so that carried-over obligations
// come before the day's own; otherwise stable.
void Accountant::sort_day_table() {
    m_day.recount();
    m_day.insertion_sort([](const Record& a, const Record& b) {
        return a.time < b.time || (a.time == b.time && a.date < b.date);
    });
}

// One page row: its two window lines, cleared, and the item if there is one.
void Accountant::draw_day_row(int row, bool cursor) {
    if (row < 0 || row >= kRowsPerPage) return;
    const int line = 2 * row + 2;
    m_con.clear_window_line(line);
    m_con.clear_window_line(line + 1);
    const int index = m_day_place.top + row;
    if (index < 0 || index >= m_day.count()) return;
    const Record& r = m_day[index];
    m_con.go_to_in_window(0, line);
    print_item_columns(r, cursor);
    m_con.go_to_in_window(10, line + 1);
    if (cursor && m_selected_field == 6) m_con.highlight_on();
    m_con.print_string(r.text());
    m_con.highlight_off();
}

// Time, amount and tax mark, kind column, personal or business: the first line
// of a row and of a printed item; on the cursor row the selected field highlighted.
void Accountant::print_item_columns(const Record& r, bool cursor) {
    auto field = [&](int f) {
        if (cursor && m_selected_field == f) m_con.highlight_on();
        else m_con.highlight_off();
    };
    field(2);
    m_con.print_string(calendar::format_time(r.time));
    field(3);
    m_con.print_string(calendar::format_amount(r.amount));
    m_con.put_character(r.has(kTaxable) ? 'T' : ' ');
    m_con.highlight_off();
    m_con.print_spaces(4);
    field(4);
    if (r.status == kCompleted) m_con.print_string("***");
    else m_con.print_string(r.has(kAppointment) ? "  A" : "  O");
    m_con.highlight_off();
    m_con.print_spaces(3);
    field(5);
    m_con.put_character(r.has(kBusiness) ? 'B' : 'P');
    m_con.highlight_off();
}

Record* Accountant::item_under_cursor() {
    const int index = m_day_place.top + m_day_place.row;
    if (m_day_place.row < 0 || index < 0 || index >= m_day.count()) return nullptr;
    return &m_day[index];
}

// Marks an obligation done on the viewed day. A carried-over one leaves a
// withdrawn marker at its own date, so that a perpetual occurrence does not come back.
void Accountant::complete_item() {
    Record* item = item_under_cursor();
    if (item == nullptr || item->has(kAppointment)) return;
    const calendar::PackedDate day = calendar::pack_viewed_date(m_viewed);
    if (item->date != day) {
        // Without room for the marker a perpetual occurrence would come back: keep it open.
        const bool needs_marker = item->status == kPerpetual;
        if (needs_marker && month_total() >= static_cast<int>(MonthTable::kCapacity)) {
            add_instance(*item, item->date);  // shows the month-full messages
            m_con.clear_prompt_area();
            return;
        }
        Record marker = *item;
        marker.status = kWithdrawn;
        add_instance(marker, marker.date);
        m_con.clear_prompt_area();
    }
    item->status = kCompleted;
    item->date = day;
}

// Changes the selected field. A perpetual instance becomes an ordinary item and
// its unchanged copy stays in the month as a replaced marker; without room for
// the marker the change is refused.
void Accountant::change_item() {
    Record* item = item_under_cursor();
    if (item == nullptr) return;
    m_con.show_legends(6);
    const Record copy = *item;
    if (copy.status == kPerpetual && month_total() >= static_cast<int>(MonthTable::kCapacity)) {
        show_full_month();
        m_con.clear_prompt_area();
        m_con.show_legends(0);
        return;
    }
    enter_field(*item, m_selected_field);
    if (copy.status == kPerpetual) {
        item->status = kActive;
        Record marker = copy;
        marker.status = kReplaced;
        m_book.append(marker);
    }
    m_con.clear_prompt_area();
    m_con.show_legends(0);
}

// Deletes the item under the cursor after a Y; a perpetual instance leaves a
// withdrawn marker in the month (its slot in the day table makes the room).
void Accountant::delete_item() {
    Record* item = item_under_cursor();
    if (item == nullptr) return;
    m_con.show_legends(7);
    m_con.clear_option_line();
    m_con.print_string("Delete this item (Y/N) >> ");
    if (m_con.read_key() != 'Y') {
        m_con.show_legends(0);
        return;
    }
    Record marker = *item;
    m_day.remove(m_day_place.top + m_day_place.row);
    if (marker.status == kPerpetual) {
        marker.status = kWithdrawn;
        m_book.append(marker);
    }
    draw_day_list();
}

// A new item of the viewed day, unless the day or the month is full.
void Accountant::add_item() {
    m_con.show_legends(5);
    m_con.clear_prompt_area();
    if (m_day.full()) {
        m_con.print_string("ERROR - too many appts for this day!\nDelete unnecessary appts.");
        m_con.read_key();
        return;
    }
    if (month_total() >= static_cast<int>(MonthTable::kCapacity)) {
        m_con.print_string("ERROR - too many appts in this month!\nDelete unnecessary appts.");
        m_con.read_key();
        return;
    }
    Record r;
    day_list_add_sequence(r);
    r.date = calendar::pack_viewed_date(m_viewed);
    r.status = kActive;
    m_day.append(r);
}

// The day's items on the printer, in the order shown.
void Accountant::daily_printout() {
    m_con.show_legends(8);
    m_con.clear_prompt_area();
    m_con.print_string("Print Daily List (Y/N)? >> ");
    if (m_con.read_key() != 'Y') return;
    m_con.set_print_mode(true);
    m_con.print_string("Appt/Oblig List for ");
    print_day_title();
    m_con.print_string("\r\n\n  Time     $Amount$     O/A P/B     Description");
    for (const Record& r : m_day.records()) {
        m_con.print_string("\r\n");
        print_item_columns(r, false);
        m_con.print_spaces(5);
        m_con.print_string(r.text());
    }
    m_con.end_listing();
}

}  // namespace kelm::accountant
