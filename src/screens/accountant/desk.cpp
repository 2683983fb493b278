#include "screens/accountant/desk.h"

#include <algorithm>

namespace kelm::accountant::screens {

namespace {

// A two-line message in the prompt area and a key to go on.
void show_message(console::Console& con, std::string_view first, std::string_view second) {
    con.clear_prompt_area();
    con.print_string(first);
    con.new_line();
    con.print_string(second);
    con.read_key();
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

void BookDesk::switch_loaded_month() { month.switch_to(ctx.storage, viewed.year, viewed.month, perpetuals, *this); }

void BookDesk::load_viewed_month() {
    if (!month.holds(viewed.year, viewed.month)) switch_loaded_month();
}

void BookDesk::take_out_the_day() { month.take_out_day(viewed_day(), today(), *this); }

void BookDesk::choose_next_alarm() { book.alarm.choose_next(month.day().records(), con.time_of_day()); }

void BookDesk::return_the_day() {
    choose_next_alarm();
    month.put_back_day();
}

void BookDesk::day_table_full() { show_message(con, "Too many daily appts.", "Please delete unnecessary appts."); }

void BookDesk::month_full_of_instances() {
    show_message(con, "ERROR - too many perpetual appts.", "Please delete unnecessary appts.");
}

void BookDesk::show_full_month() {
    show_message(con, "ERROR - too many appts in this month!", "Delete unnecessary appts.");
}

}  // namespace kelm::accountant::screens
