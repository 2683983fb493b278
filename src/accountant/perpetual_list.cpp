// The perpetual list: the perpetual table sorted by recurrence and time, seven
// records a page, with add, change, delete and the printed list. Leaving it
// re-expands the loaded month, so changes show in the day list at once.
#include <span>

#include "accountant/accountant.h"
#include "calendar/fields.h"
#include "platform/keys.h"

namespace kelm::accountant {

namespace {

constexpr int kPageRows = 7;
constexpr int kListingPageSize = 50;
constexpr std::string_view kLegend = "F5-Add    F6-Chng   F7-Del    F8-List  ";

// The recurrence column, 9 characters: DAILY, the weekday, Month:dd, QTR:nnn, YR:mm/dd.
void print_recurrence(console::Console& con, std::uint16_t code) {
    // The bits from 9 up hold the recurrence type, and the low bits hold its detail, read
    // differently for each type. For example 1026 is 2 * 512 + 2, a weekly item on day 2, Monday.
    // The types are the same numbers that expand_record switches on.
    switch (code >> 9) {
    case 1: con.print_padded("DAILY", 9); break;
    case 2: con.print_padded(calendar::weekday_name(code & 7), 9); break;
    case 3:
        // The pieces must add up to 9 characters, or the columns to the right shift: here 6 + 2 +
        // 1, for the quarter 4 + 3 + 2, for the year 3 + 2 + 1 + 2 + 1.
        con.print_string("Month:");
        con.print_two_digits(code & 31);
        con.print_blank();
        break;
    case 4:
        con.print_string("QTR:");
        con.print_string(calendar::format_right_aligned(code & 127, 3));
        con.print_spaces(2);
        break;
    case 5:
        con.print_string("YR:");
        con.print_two_digits(calendar::month_of(code));
        con.print_slash();
        con.print_two_digits(calendar::day_of(code));
        con.print_blank();
        break;
    default: con.print_padded("Unknown", 9); break;  // a damaged file's record
    }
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
    // Draws one field, highlighted if it is the chosen one. The highlight is switched off after
    // each field, so it can't run on into the spaces or the next column. No field has number 0, so
    // passing 0 gives a plain row.
    auto column = [&](int field, auto&& draw) {
        if (field == highlight) con.highlight_on();
        draw();
        con.highlight_off();
    };
    // The field numbers here must agree with those enter_field takes, because the screen passes
    // m_selected_field to both: what is highlighted is what F6 changes.
    column(1, [&] { print_recurrence(con, r->date); });
    con.print_blank();
    column(2, [&] { con.print_string(calendar::format_time(r->time)); });
    column(3, [&] {
        con.print_string(calendar::format_amount(r->amount));
        con.put_character(r->has(kTaxable) ? 'T' : ' ');
    });
    con.print_spaces(3);
    column(4, [&] { con.put_character(kind_letter(*r)); });
    con.print_spaces(3);
    column(5, [&] { con.put_character(business_letter(*r)); });
    con.go_to_in_window(10, line + 1);
    column(6, [&] { con.print_string(r->text()); });
}

// Stable insertion sort by recurrence code, then by time.
void sort_perpetuals(PerpetualTable& table) {
    // The type sits in the high bits of the code, so comparing whole codes groups daily, weekly,
    // monthly, quarterly and annual items in that order: a weekly Tuesday, 1027, comes before a
    // monthly item for day 1, 1537. The strict comparisons leave records with equal code and time
    // in their old order.
    for (int i = 1; i < table.count(); ++i) {
        // This must be a copy, since shifting the larger records up overwrites slot i.
        const Record r = table[i];
        int j = i;
        for (; j > 0 && (table[j - 1].date > r.date || (table[j - 1].date == r.date && table[j - 1].time > r.time));
             --j)
            table[j] = table[j - 1];
        table[j] = r;
    }
}

// F5: a new record behind the last one; a cancelled type leaves its code 0, an
// end marker, so the table stays as it was. Returns 0 when the table is full.
int add_perpetual(Accountant& acc, console::Console& con) {
    PerpetualTable& table = acc.perpetuals();
    if (table.full()) {
        con.clear_option_line();
        con.print_string("ERROR - No more room.\nDelete unnecessary appts/obligs");
        con.read_key();
        con.clear_prompt_area();  // the message's second line would stay under the next prompt
        return 0;
    }
    // The slot just past the last record is filled in place through this reference. The full()
    // test above has to come first, because this slot and the one after it are both written.
    Record& r = table[table.count()];
    r = Record{};
    // Clearing the slot behind the new record keeps an end marker there, so old contents can't
    // follow on as a further record.
    table[table.count() + 1] = Record{};
    // Only the recurrence type decides whether the other fields are asked. The results for fields
    // 2 to 6 are ignored, so giving up one of them moves on to the next and keeps the record.
    if (acc.enter_field(r, 1) != 0)
        for (int field = 2; field <= 6; ++field) acc.enter_field(r, field);
    // add_instance checks the starting date only for records with this status.
    r.status = kPerpetual;
    return 1;
}

// The heading of a printed page.
void print_listing_heading(console::Console& con, calendar::PackedDate today, int page) {
    con.print_page_heading("List of Perpetual Appts/Obligs\n  Printed on ", today, page);
    con.print_string("\n\nDate         Time       $Amount$    A/O  B/P");
    con.print_string("     Description\n\n");
}

// One printed line of a record.
void print_listing_line(console::Console& con, const Record& r) {
    // Using the same function as the screen rows keeps the recurrence at 9 characters, which the
    // heading's column positions rely on.
    print_recurrence(con, r.date);
    con.print_spaces(2);
    con.print_string(calendar::format_time(r.time));
    con.print_spaces(2);
    con.print_string(calendar::format_amount(r.amount));
    con.put_character(r.has(kTaxable) ? 'T' : ' ');
    con.print_spaces(5);
    con.put_character(kind_letter(r));
    con.print_spaces(4);
    con.put_character(business_letter(r));
    con.print_spaces(5);
    con.print_string(r.text());
    con.new_line();
}

}  // namespace

// Records are printed in the order given; the caller does the sorting. An empty span prints no
// heading and goes straight to end_listing.
void print_perpetual_listing(console::Console& con, std::span<const Record> records, calendar::PackedDate today) {
    con.set_print_mode(true);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A heading is due before records 0, 50, 100 and so on; record 50 gives 50 / 50 + 1, page
        // 2. The first page needs no new_page.
        if (i % kListingPageSize == 0) {
            if (i > 0) con.new_page();
            print_listing_heading(con, today, static_cast<int>(i / kListingPageSize) + 1);
        }
        print_listing_line(con, records[i]);
    }
    con.end_listing();
}

// The screen: each pass of the outer loop opens it anew (a full draw); the
// inner loop reads one option key a pass.
void Accountant::open_perpetual_list() {
    // The place is a member of the accountant, so the top record and row outlast this call and the
    // list reopens where it was left.
    ListPlace& place = m_perpetual_place;
    for (;;) {
        m_perpetual_saved_view = m_viewed;
        m_con.set_legend_line2(kLegend);
        // There are two ways to a full draw: redraw asks for it in the next pass of the inner
        // loop, while again leaves that loop, so that the view is saved and the legend set anew as
        // well.
        bool redraw = true;
        bool again = false;
        while (!again) {
            if (redraw) {
                m_con.new_page();
                m_con.print_string("Perpetual Appointment/Obligation List\n");
                m_con.print_string("Date      Time       $Amount$  O/A P/B");
                // The count must be brought up to date before sorting, because the sort, the page
                // correction and the row loop all depend on it.
                m_perpetuals.recount();
                sort_perpetuals(m_perpetuals);
                // A page left empty by a deletion gives way to the page before it.
                while (place.top > 0 && place.top >= m_perpetuals.count()) place.top = std::max(0, place.top - kPageRows);
                // Rows are first drawn without highlight; the current one is drawn again below
                // with its selected field marked.
                for (int row = 0; row < kPageRows; ++row) {
                    const int i = place.top + row;
                    if (i < m_perpetuals.count()) draw_perpetual_row(m_con, &m_perpetuals[i], row, 0);
                }
                m_con.show_legends(0);
                redraw = false;
            }
            const int count = m_perpetuals.count();
            // The key handlers may leave the row past the end, and it is pulled back here. With 10
            // records, top 7 and row 6, position 13 doesn't exist, so the row becomes 10 - 7 - 1 =
            // 2. With an empty table the row becomes 0 and current stays null.
            if (place.row < 0) place.row = 0;
            if (place.top + place.row >= count) place.row = std::max(0, count - place.top - 1);
            const bool has_record = place.top + place.row < count;
            // This pointer refers to a slot, not to a particular record, and sorting or removing
            // can put another record there. It is therefore taken afresh in each pass.
            Record* current = has_record ? &m_perpetuals[place.top + place.row] : nullptr;
            if (current != nullptr) draw_perpetual_row(m_con, current, place.row, m_selected_field);

            m_con.clear_option_line();
            m_con.print_string("Enter Obligation Option >> ");
            const int k = m_con.read_key();
            m_con.clear_option_line();

            const bool follows = place.top + place.row + 1 < count;
            if (const auto leaving = console::leaving_key(k, console::Module::kAppointments,
                                                          console::book_screen(console::SubScreen::kMonthSelection))) {
                // Back at the month selection the changed items show in the month at once.
                if (k == key::kEsc) {
                    m_viewed = m_perpetual_saved_view;
                    switch_loaded_month();
                }
                return m_ctx.navigator.follow(*leaving);
            }
            switch (k) {
            case key::kPgDn:
                // The page moves only if a record lies beyond it. The top need not be a multiple
                // of seven, since the Up and Down keys shift it by one; hence the limit at 0 when
                // paging back.
                if (place.top + kPageRows < count) {
                    place.top += kPageRows;
                    place.row = 0;
                    again = true;
                }
                break;
            case key::kPgUp:
                if (place.top != 0) {
                    place.row = 0;
                    place.top = std::max(0, place.top - kPageRows);
                    again = true;
                }
                break;
            case key::kTab:
            case key::kRight: m_selected_field = m_selected_field >= 6 ? 1 : m_selected_field + 1; break;
            case key::kLeft: m_selected_field = m_selected_field <= 1 ? 6 : m_selected_field - 1; break;
            case key::kDown:
                // The row being left is redrawn plain, because the next pass draws only the new
                // current row and the old highlight would stay.
                if (current != nullptr) draw_perpetual_row(m_con, current, place.row, 0);
                if (place.row < kPageRows - 1) {
                    // Behind the last record the cursor wraps to the first row of this page, not
                    // to the first record of the table.
                    place.row = follows ? place.row + 1 : 0;
                } else if (follows) {
                    // On the bottom row the list scrolls by one record and the row number stays 6,
                    // so the cursor lands on the record that moves into view.
                    ++place.top;
                    again = true;
                } else {
                    place.row = 0;
                }
                break;
            case key::kUp:
                if (current != nullptr) draw_perpetual_row(m_con, current, place.row, 0);
                if (place.row > 0) {
                    --place.row;
                } else if (place.top > 0) {
                    --place.top;
                    place.row = 0;
                    again = true;
                } else {
                    // From the very first record the cursor goes to the bottom row; on a shorter
                    // page the correction at the start of the next pass brings it up to the last
                    // record.
                    place.row = kPageRows - 1;
                }
                break;
            case key::kF5:
                m_con.show_legends(5);
                // A result of 1 also covers a cancelled entry, and the full draw then recounts the
                // table. Only the full table returns 0, where restoring the legends is enough.
                if (add_perpetual(*this, m_con) != 0) redraw = true;
                else m_con.show_legends(0);
                break;
            case key::kF6:
                if (current == nullptr) break;
                {
                    m_con.show_legends(6);
                    // The old code is kept so that an entry in field 1 ending with 0 leaves the
                    // recurrence unchanged. A changed record stays in its row until the next full
                    // draw sorts the table.
                    const std::uint16_t code = current->date;
                    const int result = enter_field(*current, m_selected_field);
                    m_con.show_legends(0);
                    if (m_selected_field == 1 && result == 0) current->date = code;
                }
                break;
            case key::kF7:
                m_con.show_legends(7);
                m_con.clear_option_line();
                if (current != nullptr) {
                    m_con.print_string("Delete this item (Y/N) >> ");
                    if (m_con.read_key() == 'Y') {
                        // The new outer pass recounts, sorts and, if this was the only record on
                        // the page, steps back a page. The break skips restoring the legends,
                        // which the full draw does.
                        m_perpetuals.remove(place.top + place.row);
                        again = true;
                        break;
                    }
                }
                m_con.show_legends(0);
                break;
            case key::kF8:
                m_con.show_legends(8);
                m_con.clear_option_line();
                m_con.print_string("Print List of Perpetuals? (Y/N) >> ");
                if (m_con.read_key() == 'Y') print_perpetual_listing(m_con, m_perpetuals.records(), m_ctx.navigator.today());
                m_con.clear_option_line();
                m_con.show_legends(0);
                break;
            default: break;
            }
        }
    }
}

}  // namespace kelm::accountant
