// SPDX-License-Identifier: MIT
// What the appointment book's screens share: the console, the files and the
// way to other screens, the book's data, the viewed date, the field selected
// in the lists and the places the lists were left at. It also shows the
// book's notices in the prompt area.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "console/console.h"
#include "console/navigator.h"
#include "model/accountant/book.h"
#include "model/accountant/day_row.h"

namespace kelm::accountant::screens {

// What a key of a list screen leads to: the page as it is, drawn again, or the screen left.
enum class ListStep { kStay, kRedraw, kLeave };

// Where a list screen stands: its top item and the cursor row.
struct ListPlace {
    int top = 0;
    int row = 0;

    // PgDn and PgUp: a page on or back, the cursor on its first row; false
    // when there is no page to go to.
    bool page_down(int count, int page_rows);
    bool page_up(int page_rows);
    // Down: the next row, or the page scrolls by one item at its last row;
    // after the last item the cursor goes back to the page's first row.
    ListStep row_down(int count, int page_rows);
    // Up: the row above, or the page scrolls back by one item; on the first
    // row of the first page the cursor goes to the page's last row.
    ListStep row_up(int page_rows);
};

// Tab, Right and Left: the selected field one on or back, wrapping within first..last.
constexpr int next_field(int field, int first, int last) { return field >= last ? first : field + 1; }
constexpr int previous_field(int field, int first, int last) { return field <= first ? last : field - 1; }

// The keys the day list and the perpetual list read alike: PgDn and PgUp,
// Down and Up (after unmark has drawn the cursor's row plainly), and Tab,
// Right and Left through the fields first..last. Nothing for any other key.
std::optional<ListStep> move_in_list(int key, ListPlace& place, int count, int page_rows, int& field, int first,
                                     int last, const std::function<void()>& unmark);

class BookDesk : public BookNotices {
public:
    BookDesk(console::ScreenContext& context, AppointmentBook& data)
        : ctx(context), con(context.console), book(data), month(data.month), perpetuals(data.perpetuals) {}

    console::ScreenContext& ctx;
    console::Console& con;
    AppointmentBook& book;
    MonthBook& month;
    PerpetualTable& perpetuals;

    calendar::ViewedDate viewed;
    int selected_field = 1;  // 1 recurrence (perpetual list only), 2 time .. 6 description
    ListPlace day_place;
    ListPlace perpetual_place;
    std::vector<std::string> alarm_command;
    bool day_marks = false;

    calendar::PackedDate viewed_day() const { return calendar::pack_viewed_date(viewed); }
    calendar::PackedDate today() const { return ctx.navigator.today(); }
    void go(console::SubScreen screen) { ctx.navigator.module_switch(console::book_screen(screen)); }

    // Saves the loaded month when the viewed one is another, loads that, and
    // makes the perpetual instances anew; the alarm learns today's items.
    void switch_loaded_month();
    // The viewed month loaded, so that an item is never written into another month's file.
    void load_viewed_month();
    void take_out_the_day();
    // The alarm learns today's items where they stand now, and chooses its
    // next item among them.
    void teach_alarm_today();
    void choose_next_alarm();
    // The day's items go back into the month, then the alarm chooses again.
    void return_the_day();

    // Records an edit of an item for the change journal (storage/journal.h);
    // nothing when it left the item as it was.
    void note_change(storage::Change::Kind kind, const Record* before, const Record* after);

    // An item the entry form changes in place, from before its first prompt
    // until the change is noted. A hang-up in between saves what the item
    // holds by then, and the put-back notes it as the change would have been.
    // (An item being added is not in its table until it is whole.)
    struct EditUnderWay {
        storage::Change::Kind kind;
        Record before;
        Record* item;
    };
    std::optional<EditUnderWay> edit_under_way;
    void begin_edit(storage::Change::Kind kind, const Record& before, Record& item) {
        edit_under_way = EditUnderWay{kind, before, &item};
    }
    void end_edit() { edit_under_way.reset(); }
    // The put-back of the hang-up: the day's items go back into the month
    // after the edit under way is noted.
    void put_back();

    void day_table_full(int left_out) override;
    void month_full_of_instances(int left_out) override;
    // The message of an add or change refused because the month is full.
    void show_full_month();
};

}  // namespace kelm::accountant::screens
