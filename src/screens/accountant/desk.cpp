// SPDX-License-Identifier: MIT
#include "screens/accountant/desk.h"

#include "storage/storage.h"

#include <algorithm>
#include <utility>

#include "platform/keys.h"

namespace kelm::accountant::screens {

namespace {

// A message of two lines (or three) in the prompt area and a key to go on,
// which takes it away.
void show_message(console::Console& con, std::string_view first, std::string_view second, std::string_view third = {}) {
    con.clear_prompt_area();
    con.print_string(first);
    con.new_line();
    con.print_string(second);
    if (!third.empty()) {
        con.new_line();
        con.print_string(third);
    }
    con.read_key_and_clear_prompt_area();
}

}  // namespace

bool ListPlace::page_down(int count, int page_rows) {
    if (top + page_rows >= count) return false;
    top += page_rows;
    row = 0;
    return true;
}

bool ListPlace::page_up(int page_rows) {
    if (top == 0) return false;
    row = 0;
    top = std::max(0, top - page_rows);
    return true;
}

ListStep ListPlace::row_down(int count, int page_rows) {
    if (top + row + 1 >= count) {
        row = 0;
    } else if (row < page_rows - 1) {
        ++row;
    } else {
        ++top;
        return ListStep::kRedraw;
    }
    return ListStep::kStay;
}

ListStep ListPlace::row_up(int page_rows) {
    if (row > 0) {
        --row;
    } else if (top > 0) {
        --top;
        return ListStep::kRedraw;
    } else {
        row = page_rows - 1;
    }
    return ListStep::kStay;
}

std::optional<ListStep> move_in_list(int key, ListPlace& place, int count, int page_rows, int& field, int first,
                                     int last, const std::function<void()>& unmark) {
    switch (key) {
    case key::kPgDn: return place.page_down(count, page_rows) ? ListStep::kRedraw : ListStep::kStay;
    case key::kPgUp: return place.page_up(page_rows) ? ListStep::kRedraw : ListStep::kStay;
    case key::kDown: unmark(); return place.row_down(count, page_rows);
    case key::kUp: unmark(); return place.row_up(page_rows);
    case key::kTab:
    case key::kRight: field = next_field(field, first, last); return ListStep::kStay;
    case key::kLeft: field = previous_field(field, first, last); return ListStep::kStay;
    default: return std::nullopt;
    }
}

void BookDesk::switch_loaded_month() {
    month.switch_to(ctx.storage, viewed.year, viewed.month, perpetuals, *this);
    teach_alarm_today();
}

void BookDesk::load_viewed_month() {
    if (!month.holds(viewed.year, viewed.month)) switch_loaded_month();
}

void BookDesk::take_out_the_day() { month.take_out_day(viewed_day(), today(), *this); }

// Today's items are in the day table while it holds today; while no day is
// out, the alarm takes them from today's month, as last loaded, with the
// perpetual items as they are now, whatever month is loaded. While another
// day of today's month is out, its list may hold today's carried-over
// obligations, and the alarm keeps what it knew.
void BookDesk::teach_alarm_today() {
    if (!month.day_is_out())
        book.alarm.follow_month(month, perpetuals, today());
    else if (month.loaded_key() == month_key_of(today()) && viewed_day() == today())
        book.alarm.learn_today(month.day().records(), today());
}

void BookDesk::choose_next_alarm() {
    teach_alarm_today();
    book.alarm.choose_next(con.time_of_day());
}

void BookDesk::return_the_day() {
    month.put_back_day();
    choose_next_alarm();
}

// The count of the items not shown goes on a third line.
void BookDesk::day_table_full(int left_out) {
    const std::string count =
        std::to_string(left_out) + (left_out == 1 ? " item is not shown." : " items are not shown.");
    show_message(con, "Too many daily appts.", "Please delete unnecessary appts.", count);
}

// The count of what did not fit goes on a third line.
void BookDesk::month_full_of_instances(int left_out) {
    const std::string count =
        std::to_string(left_out) + (left_out == 1 ? " occurrence did not fit." : " occurrences did not fit.");
    show_message(con, "ERROR - too many perpetual appts.", "Please delete unnecessary appts.", count);
}

void BookDesk::show_full_month() {
    show_message(con, "ERROR - too many appts in this month!", "Delete unnecessary appts.");
}

void BookDesk::note_change(storage::Change::Kind kind, const Record* before, const Record* after) {
    if (before && after && *before == *after) return;
    ctx.storage.note_change(record_change(kind, before, after));
}

void BookDesk::put_back() {
    if (const std::optional<EditUnderWay> edit = std::exchange(edit_under_way, std::nullopt)) {
        // A perpetual instance is not saved with the month.
        const bool instance = edit->kind == storage::Change::Kind::kMonthRecord && edit->item->status == kPerpetual;
        if (!instance) note_change(edit->kind, &edit->before, edit->item);
    }
    month.put_back_day();
}

}  // namespace kelm::accountant::screens
