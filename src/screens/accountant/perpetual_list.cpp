// SPDX-License-Identifier: MIT
#include "screens/accountant/perpetual_list.h"

#include <algorithm>

#include "calendar/fields.h"
#include "platform/keys.h"

namespace kelm::accountant::screens {

namespace {

constexpr int kPageRows = 7;
constexpr int kListingPageSize = 50;
constexpr std::string_view kLegend = "F5-Add    F6-Chng   F7-Del    F8-List  ";

// The recurrence column, 9 characters: DAILY, the weekday, Month:dd, QTR:nnn,
// YR:mm/dd (the day of the year in the date order).
std::string recurrence_text(std::uint16_t code, calendar::DateOrder order) {
    // The width is unsigned, so a text longer than 9 characters would wrap round to a huge count
    // of blanks. "Wednesday" just fits, with none added.
    auto padded = [](std::string_view s) { return std::string(s) + std::string(9 - s.size(), ' '); };
    switch (recurrence_of(code)) {
    case Recurrence::kDaily: return padded("DAILY");
    case Recurrence::kWeekly: return padded(calendar::weekday_name(weekday_of(code)));
    // The numbered forms fill the 9 characters by hand: here 6 + 2 + 1, for the quarter 4 + 3 + 2.
    // A changed label needs its trailing blanks changed too, or the time column shifts.
    case Recurrence::kMonthly: return "Month:" + calendar::two_digits(day_of_month_of(code)) + " ";
    case Recurrence::kQuarterly: return "QTR:" + calendar::format_right_aligned(quarter_day_of(code), 3) + "  ";
    case Recurrence::kAnnual:
        return "YR:" + calendar::format_day_of_year(calendar::month_of(code), calendar::day_of(code), order) + " ";
    }
    return padded("Unknown");  // a damaged file's record
}

char kind_letter(const Record& r) { return r.has(kAppointment) ? 'A' : 'O'; }
char business_letter(const Record& r) { return r.has(kBusiness) ? 'B' : 'P'; }

// Draws page row `row` for record r (none: both lines cleared), with the
// column of field `highlight` (1..6, 0 for none) in the highlight colour.
void draw_perpetual_row(console::Console& con, const Record* r, int row, int highlight) {
    const int line = 2 * row + 2;
    con.clear_window_line(line);
    con.clear_window_line(line + 1);
    if (r == nullptr) return;
    con.go_to_in_window(0, line);
    // Draws one field and switches the highlight off after it, so that the blanks between the
    // columns stay plain.
    auto column = [&](int field, auto&& draw) {
        if (field == highlight) con.highlight_on();
        draw();
        con.highlight_off();
    };
    column(EntryForm::kRecurrenceField, [&] { con.print_string(recurrence_text(r->date, con.date_order())); });
    con.print_blank();
    column(EntryForm::kTimeField, [&] { con.print_string(calendar::format_time(r->time)); });
    column(EntryForm::kAmountField, [&] { con.print_string(amount_column(*r)); });
    con.print_spaces(3);
    column(EntryForm::kKindField, [&] { con.put_character(kind_letter(*r)); });
    con.print_spaces(3);
    column(EntryForm::kBusinessField, [&] { con.put_character(business_letter(*r)); });
    con.go_to_in_window(10, line + 1);
    column(EntryForm::kDescriptionField, [&] { con.print_string(r->text()); });
}

// The heading of a printed page.
void print_listing_heading(console::Console& con, calendar::PackedDate today, int page) {
    con.print_page_heading("List of Perpetual Appts/Obligs\n  Printed on ", today, page);
    con.print_string("\n\nDate         Time       $Amount$    A/O  B/P");
    con.print_string("     Description\n\n");
}

// One printed line of a record.
void print_listing_line(console::Console& con, const Record& r) {
    con.print_string(recurrence_text(r.date, con.date_order()));
    con.print_spaces(2);
    con.print_string(calendar::format_time(r.time));
    con.print_spaces(2);
    con.print_string(amount_column(r));
    con.print_spaces(5);
    con.put_character(kind_letter(r));
    con.print_spaces(4);
    con.put_character(business_letter(r));
    con.print_spaces(5);
    con.print_string(r.text());
    con.new_line();
}

}  // namespace

void print_perpetual_listing(console::Console& con, std::span<const Record> records, calendar::PackedDate today) {
    con.set_print_mode(true);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Starts a page at records 0, 50, 100 and so on; record 50 gets heading 2. The first page
        // needs no new_page before it, and an empty list prints no heading at all.
        if (i % kListingPageSize == 0) {
            if (i > 0) con.new_page();
            print_listing_heading(con, today, static_cast<int>(i / kListingPageSize) + 1);
        }
        print_listing_line(con, records[i]);
    }
    con.end_listing();
}

// Runs the list until a key leaves it. draw shows all rows plain; each pass then marks the cursor
// row, reads a key and lets act_on_key decide whether to stay, redraw or leave. The cursor place
// lives in the desk, so it outlasts this call and must be fitted to the present count before use.
void PerpetualList::open() {
    m_saved_view = m_desk.viewed;
    m_con.set_legend_line2(kLegend);
    ListPlace& place = m_desk.perpetual_place;
    draw();
    for (;;) {
        const int count = m_desk.perpetuals.count();
        if (place.row < 0) place.row = 0;
        // Pulls the cursor back onto the last record when the list has become shorter: with top 7,
        // row 2 and 9 records left, the row becomes 1. On an empty list it becomes 0, and current
        // then returns null.
        if (place.top + place.row >= count) place.row = std::max(0, count - place.top - 1);
        // This also shows the result of a change, since kStay leads back here without a full
        // redraw.
        if (Record* r = current()) draw_perpetual_row(m_con, r, place.row, m_desk.selected_field);
        m_desk.choose_next_alarm();  // an item added, changed or deleted rings, or not, at once

        m_con.clear_option_line();
        m_con.print_string("Enter Obligation Option >> ");
        const int k = m_con.read_key();
        m_con.clear_option_line();
        const Step step = act_on_key(k);
        if (step == Step::kLeave) return;
        if (step == Step::kRedraw) draw();
    }
}

void PerpetualList::draw() {
    PerpetualTable& table = m_desk.perpetuals;
    ListPlace& place = m_desk.perpetual_place;
    m_con.new_page();
    m_con.print_string("Perpetual Appointment/Obligation List\n");
    m_con.print_string("Date      Time       $Amount$  O/A P/B");
    // The count is taken before sorting, because add writes its record into the slot behind the
    // last counted one. The cursor keeps its row number through the sort, not its record, so after
    // an addition it may stand on another item.
    table.recount();
    table.sort();
    // A page left empty by a deletion gives way to the page before it.
    while (place.top > 0 && place.top >= table.count()) place.top = std::max(0, place.top - kPageRows);
    for (int row = 0; row < kPageRows; ++row) {
        const int i = place.top + row;
        if (i < table.count()) draw_perpetual_row(m_con, &table[i], row, 0);
    }
    m_con.show_legends(0);
}

Record* PerpetualList::current() {
    const ListPlace& place = m_desk.perpetual_place;
    const int i = place.top + place.row;
    // The pointer goes straight into the table, so sorting or removing records can leave another
    // record behind it; fetch it again after either.
    return i < m_desk.perpetuals.count() ? &m_desk.perpetuals[i] : nullptr;
}

// Keys that leave are tried first, then cursor moves, and only then the function keys.
PerpetualList::Step PerpetualList::act_on_key(int k) {
    ListPlace& place = m_desk.perpetual_place;
    const int count = m_desk.perpetuals.count();
    if (const auto leaving = console::leaving_key(k, console::Module::kAppointments,
                                                  console::book_screen(console::SubScreen::kMonthSelection))) {
        // Only Esc brings back the view saved by open and switches the loaded month; the other
        // leaving keys go on with the view as it stands.
        if (k == key::kEsc) {
            m_desk.viewed = m_saved_view;
            m_desk.switch_loaded_month();
        }
        m_desk.ctx.navigator.follow(*leaving);
        return Step::kLeave;
    }
    // Takes the highlight off the cursor row. It reads the place by reference at the time of the
    // call, so it has to run before the place changes; open marks the new row on its next pass.
    const auto unmark = [&] {
        if (Record* r = current()) draw_perpetual_row(m_con, r, place.row, 0);
    };
    if (const auto moved = move_in_list(k, place, count, kPageRows, m_desk.selected_field, EntryForm::kRecurrenceField,
                                        EntryForm::kDescriptionField, unmark))
        return *moved;
    switch (k) {
    case key::kF5:
        m_con.show_legends(5);
        // add returns true even for a cancelled entry, so the list is redrawn then as well; false
        // means only that the table was full.
        if (add()) return Step::kRedraw;
        m_con.show_legends(0);
        return Step::kStay;
    // No redraw means no sort: a record given a new recurrence or time keeps its row until the
    // next draw.
    case key::kF6: change(); return Step::kStay;
    case key::kF7: return delete_current();
    case key::kF8: print_list(); return Step::kStay;
    default: return Step::kStay;
    }
}

// A cancelled type leaves the new slot's code 0, an end marker, so the table
// stays as it was.
bool PerpetualList::add() {
    PerpetualTable& table = m_desk.perpetuals;
    if (table.full()) {
        m_con.clear_option_line();
        m_con.print_string("ERROR - No more room.\nDelete unnecessary appts/obligs");
        m_con.read_key();
        m_con.clear_prompt_area();  // the message's second line would stay under the next prompt
        return false;
    }
    // The new record overwrites the end marker, so a fresh empty record is put behind it as the
    // next one. Both slots must exist, which relies on full answering true while there is still
    // room for the marker.
    Record& r = table[table.count()];
    r = Record{};
    table[table.count() + 1] = Record{};
    // A result of 0 means the type was cancelled, and the other fields are then not asked for.
    // Otherwise they follow in field order, their own results ignored.
    if (m_form.enter_field(r, EntryForm::kRecurrenceField) != 0)
        for (int f = EntryForm::kTimeField; f <= EntryForm::kDescriptionField; ++f) m_form.enter_field(r, f);
    r.status = kPerpetual;
    // Noted only after the status is set, so the change carries the finished record. The null in
    // place of an old record marks an addition, as the null new record in delete_current marks a
    // deletion.
    if (!r.is_end()) m_desk.note_change(storage::Change::Kind::kPerpetual, nullptr, &r);
    return true;
}

// A cancelled type keeps the record's old code.
void PerpetualList::change() {
    Record* r = current();
    if (r == nullptr) return;
    m_con.show_legends(6);
    // A full copy, because the form edits the table's record in place and both the restored code
    // and the noted change need the old values.
    const Record before = *r;
    m_desk.begin_edit(storage::Change::Kind::kPerpetual, before, *r);
    const int result = m_form.enter_field(*r, m_desk.selected_field);
    m_desk.end_edit();
    m_con.show_legends(0);
    // Has to come before note_change, which would otherwise be given the cancelled code.
    if (m_desk.selected_field == EntryForm::kRecurrenceField && result == 0) r->date = before.date;
    m_desk.note_change(storage::Change::Kind::kPerpetual, &before, r);
}

PerpetualList::Step PerpetualList::delete_current() {
    m_con.show_legends(7);
    m_con.clear_option_line();
    if (current() != nullptr) {
        m_con.print_string("Delete this item (Y/N) >> ");
        if (m_con.read_key() == 'Y') {
            const ListPlace& place = m_desk.perpetual_place;
            // Noted before the removal, while current still points to the record being deleted.
            m_desk.note_change(storage::Change::Kind::kPerpetual, current(), nullptr);
            m_desk.perpetuals.remove(place.top + place.row);
            // The legends need no reset on this path, since draw shows them again.
            return Step::kRedraw;
        }
    }
    m_con.show_legends(0);
    return Step::kStay;
}

void PerpetualList::print_list() {
    m_con.show_legends(8);
    m_con.clear_option_line();
    m_con.print_string("Print List of Perpetuals? (Y/N) >> ");
    if (m_con.read_key() == 'Y') print_perpetual_listing(m_con, m_desk.perpetuals.records(), m_desk.today());
    m_con.clear_option_line();
    m_con.show_legends(0);
}

}  // namespace kelm::accountant::screens
