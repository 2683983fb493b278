// SPDX-License-Identifier: MIT
#include "screens/accountant/day_list.h"

#include <algorithm>

#include "model/accountant/day_row.h"
#include "platform/keys.h"

namespace kelm::accountant::screens {

namespace {

constexpr int kRowsPerPage = 7;
constexpr std::string_view kDayLegend = "F5-Add    F6-Chng   F7-Del    F8-List";

}  // namespace

// Runs the list until a key leaves it. The viewed month is loaded first, because the day is taken
// out of whatever month is loaded. Leaving always goes through act_on_key, whose leaving paths put
// the day back before they return kLeave.
void DayList::open() {
    // The selected field is shared with the perpetual list, where it may stand on the recurrence,
    // field 1. A day row has no such column, so the selection moves on to the time.
    if (m_desk.selected_field < EntryForm::kTimeField) m_desk.selected_field = EntryForm::kTimeField;
    m_desk.load_viewed_month();
    m_desk.take_out_the_day();
    draw();
    // The place belongs to the desk and is used by reference, so the list opens again where it was
    // left unless another screen has reset it.
    ListPlace& place = m_desk.day_place;
    const MonthBook::DayTable& day = m_desk.month.day();
    for (;;) {
        // A place left beyond the items (after a deletion) goes back a page.
        while (place.top > 0 && place.top >= day.count()) {
            // With eight items, top 7 and row 0, deleting the eighth leaves a count of 7. Top 7 is
            // then past the end, so it goes back to 0 and the first page is drawn.
            place.top = std::max(0, place.top - kRowsPerPage);
            place.row = 0;
            draw();
        }
        if (place.row < 0) place.row = 0;
        // Keeps the cursor on a real item: with top 7 and ten items, row 6 becomes 2. An empty day
        // gives row -1, which draw_row and item_under_cursor both take as no item; the next pass
        // sets it to 0 and then to -1 again.
        if (place.top + place.row >= day.count()) place.row = day.count() - place.top - 1;
        draw_row(place.row, true);
        // Done before each wait for a key, so that an item just added, changed, completed or
        // deleted counts in the alarm's choice.
        m_desk.choose_next_alarm();
        m_con.clear_option_line();
        m_con.print_string("Enter Option >> ");
        const int k = m_con.read_key();
        m_con.clear_option_line();
        const Step step = act_on_key(k);
        if (step == Step::kLeave) return;
        if (step == Step::kRedraw) draw();
    }
}

// Tries the leaving keys first, then the moves shared with the perpetual list, then the day list's
// own commands. After kStay the loop in open draws only the cursor row again, so an action that
// disturbs more of the window must return kRedraw or draw for itself.
DayList::Step DayList::act_on_key(int k) {
    ListPlace& place = m_desk.day_place;
    const int count = m_desk.month.day().count();
    // Help is shown over the list, which stays open with its day out.
    const auto leaving = console::leaving_key(k, console::Module::kAppointments,
                                              console::book_screen(console::SubScreen::kCalendarFromDayList));
    if (leaving && leaving->help) {
        m_desk.ctx.navigator.show_help();
        return Step::kRedraw;
    }
    if (leaving) {
        // The items go back into the month before the navigator is told of the next screen;
        // otherwise that screen would find the month without them.
        m_desk.return_the_day();
        m_desk.ctx.navigator.follow(*leaving);
        return Step::kLeave;
    }
    // The callback reads place.row when it is called, which is before the move, so it is the old
    // cursor row that loses its highlight.
    if (const auto moved = move_in_list(k, place, count, kRowsPerPage, m_desk.selected_field, EntryForm::kTimeField,
                                        EntryForm::kDescriptionField, [&] { draw_row(place.row, false); }))
        return *moved;
    switch (k) {
    case '+': return step_day(+1);
    case '-': return step_day(-1);
    case '*': complete_item(); return Step::kStay;
    case key::kF5: add_item(); return Step::kRedraw;
    case key::kF6: change_item(); return Step::kStay;
    case key::kF7: delete_item(); return Step::kStay;
    case key::kF8: daily_printout(); return Step::kRedraw;
    default: return Step::kStay;
    }
}

// The day goes back before the viewed date changes. From March 31, '+' gives 32, which is past the
// month's length, so the viewed day stays 31 and the month calendar comes next. Within the month
// the new day starts at its first item.
DayList::Step DayList::step_day(int delta) {
    calendar::ViewedDate& viewed = m_desk.viewed;
    m_desk.return_the_day();
    const int day = viewed.day + delta;
    if (day >= 1 && day <= calendar::month_length(viewed)) {
        m_desk.day_place = {};
        viewed.day = day;
    } else {
        m_desk.go(console::SubScreen::kMonthCalendar);
    }
    return Step::kLeave;
}

void DayList::draw() {
    m_con.new_page();
    m_con.go_to_in_window(0, 0);
    // Centres the title in 40 columns, allowing 16 for what follows the weekday's name: Tuesday,
    // with 7 letters, gives (40 - 7 - 16) / 2 = 8 spaces.
    m_con.print_spaces((40 - static_cast<int>(calendar::viewed_weekday_name(m_desk.viewed).size()) - 16) / 2);
    print_title();
    m_con.new_line();
    m_con.print_string(kDayListHeadings);
    m_con.set_legend_line2(kDayLegend);
    // Sorting comes before the rows are drawn, since a row finds its item by index. A changed time
    // therefore keeps its old position until the next full draw, because change_item doesn't call
    // for one.
    m_desk.month.sort_day();
    for (int row = 0; row < kRowsPerPage; ++row) draw_row(row, false);
    m_con.show_legends(0);
}

// Tuesday, March 5, 1985 (or the date in the order chosen)
void DayList::print_title() { m_con.print_string(day_title(m_desk.viewed, m_con.date_order())); }

// One page row: its two window lines, cleared, and the item if there is one.
void DayList::draw_row(int row, bool cursor) {
    if (row < 0 || row >= kRowsPerPage) return;
    const int line = 2 * row + 2;
    // Both lines are cleared before the index is checked, so that a row whose item is gone ends up
    // blank.
    m_con.clear_window_line(line);
    m_con.clear_window_line(line + 1);
    const MonthBook::DayTable& day = m_desk.month.day();
    const int index = m_desk.day_place.top + row;
    if (index < 0 || index >= day.count()) return;
    const Record& r = day[index];
    m_con.go_to_in_window(0, line);
    print_item_columns(r, cursor);
    m_con.go_to_in_window(10, line + 1);
    if (cursor && m_desk.selected_field == EntryForm::kDescriptionField) m_con.highlight_on();
    m_con.print_string(r.text());
    m_con.highlight_off();
}

void DayList::print_item_columns(const Record& r, bool cursor) {
    const ItemColumns columns = item_columns(r);
    auto column = [&](int f, const std::string& text) {
        if (cursor && m_desk.selected_field == f) m_con.highlight_on();
        m_con.print_string(text);
        m_con.highlight_off();
    };
    column(EntryForm::kTimeField, columns.time);
    column(EntryForm::kAmountField, columns.amount);
    m_con.print_spaces(kKindGap);
    column(EntryForm::kKindField, columns.kind);
    m_con.print_spaces(kBusinessGap);
    column(EntryForm::kBusinessField, columns.business);
}

// Gives null for an empty day or a cursor off the items. The pointer goes into the day table
// itself, so what is written through it changes the list.
Record* DayList::item_under_cursor() {
    const ListPlace& place = m_desk.day_place;
    MonthBook::DayTable& day = m_desk.month.day();
    const int index = place.top + place.row;
    if (place.row < 0 || index < 0 || index >= day.count()) return nullptr;
    return &day[index];
}

// An obligation is marked done on the viewed day; a carried-over one may tell
// of a full month, so the prompt area is cleared after it.
void DayList::complete_item() {
    Record* item = item_under_cursor();
    if (item == nullptr || item->has(kAppointment)) return;
    const calendar::PackedDate day = m_desk.viewed_day();
    // Compared before complete runs, as that call may alter the item's date.
    const bool carried_over = item->date != day;
    // The item is changed in place, so the journal needs this copy to have both states.
    const Record before = *item;
    m_desk.month.complete(*item, day, m_desk);
    m_desk.note_change(storage::Change::Kind::kMonthRecord, &before, item);
    if (carried_over) m_con.clear_prompt_area();
}

// Changes the selected field; the change of a perpetual instance is refused
// when the month has no room for its replaced marker.
void DayList::change_item() {
    Record* item = item_under_cursor();
    if (item == nullptr) return;
    m_con.show_legends(6);
    const Record before = *item;
    if (!m_desk.month.can_change(before)) {
        m_desk.show_full_month();
    } else {
        // The edit is registered before the form's first prompt and ended before the change is
        // noted here. If it stayed registered, a later put_back would note it a second time.
        m_desk.begin_edit(storage::Change::Kind::kMonthRecord, before, *item);
        m_form.enter_field(*item, m_desk.selected_field);
        m_desk.end_edit();
        m_desk.month.record_change(*item, before);
        m_desk.note_change(storage::Change::Kind::kMonthRecord, &before, item);
    }
    m_con.clear_prompt_area();
    m_con.show_legends(0);
}

void DayList::delete_item() {
    // Past this check the index used below is valid, and nothing moves the cursor or the items
    // while the question is open.
    if (item_under_cursor() == nullptr) return;
    m_con.show_legends(7);
    m_con.clear_option_line();
    m_con.print_string("Delete this item (Y/N) >> ");
    if (m_con.read_key() != 'Y') {
        m_con.show_legends(0);
        return;
    }
    const ListPlace& place = m_desk.day_place;
    // Copied before the removal, because the journal entry needs the item after its slot in the
    // table is gone.
    const Record gone = m_desk.month.day()[place.top + place.row];
    m_desk.month.remove_from_day(place.top + place.row);
    m_desk.note_change(storage::Change::Kind::kMonthRecord, &gone, nullptr);
    draw();
}

// A new item of the viewed day, unless the day or the month is full.
void DayList::add_item() {
    m_con.show_legends(5);
    m_con.clear_prompt_area();
    // Both limits are checked before the first prompt, so nobody fills in an item that is then
    // refused.
    if (m_desk.month.day().full()) {
        m_con.print_string("ERROR - too many appts for this day!\nDelete unnecessary appts.");
        m_con.read_key();
        return;
    }
    if (m_desk.month.full()) {
        m_desk.show_full_month();
        return;
    }
    // Filled in as a local record and appended only when all prompts are done, so the day table
    // never holds a half-entered item. The new item goes to the end; the redraw that follows sorts
    // it into place.
    Record r;
    m_form.add_sequence(r);
    r.date = m_desk.viewed_day();
    r.status = kActive;
    m_desk.month.day().append(r);
    m_desk.note_change(storage::Change::Kind::kMonthRecord, nullptr, &r);
}

// The day's items on the printer, in the order shown.
void DayList::daily_printout() {
    m_con.show_legends(8);
    m_con.clear_prompt_area();
    m_con.print_string("Print Daily List (Y/N)? >> ");
    if (m_con.read_key() != 'Y') return;
    m_con.set_print_mode(true);
    m_con.print_string("Appt/Oblig List for ");
    print_title();
    m_con.print_string("\r\n\n  Time     $Amount$     O/A P/B     Description");
    // Runs through the whole day, not just the page on the window, and passes no cursor so that no
    // field is printed highlighted.
    for (const Record& r : m_desk.month.day().records()) {
        m_con.print_string("\r\n");
        print_item_columns(r, false);
        m_con.print_spaces(5);
        m_con.print_string(r.text());
    }
    m_con.end_listing();
}

}  // namespace kelm::accountant::screens
