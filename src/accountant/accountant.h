// The appointment book: the month book of the loaded month, the day table of
// the viewed day, the perpetual table and its expansion, the entry form, the
// screens (month selection, calendar, day list, perpetual list, reports) and
// the alarm. One Accountant holds all of its state for a run.
#pragma once

#include <string>

#include "accountant/record.h"
#include "calendar/dates.h"
#include "console/console.h"
#include "console/navigator.h"
#include "storage/storage.h"

namespace kelm::accountant {

using MonthTable = RecordTable<300>;
using DayTable = RecordTable<50>;
using PerpetualTable = RecordTable<50>;

// The report filter set by the dialog and read by the filter test and heading.
struct ReportFilter {
    int kind = 3;      // 1 appointments, 2 obligations, 3 both
    int status = 3;    // 1 active, 2 completed, 3 both
    int business = 3;  // 1 business, 2 personal, 3 both
    int tax = 3;       // 1 non-taxable, 2 taxable, 3 both
    int first_day = 0;
    int last_day = 0;
    bool print = false;
};

// Where a list screen stands: its top item, cursor row and selected column.
struct ListPlace {
    int top = 0;
    int row = 0;
};

class Accountant {
public:
    explicit Accountant(console::ScreenContext& ctx);

    // --- used by the shell --------------------------------------------------
    calendar::ViewedDate& viewed() { return m_viewed; }
    void load_perpetual_file();
    void write_perpetual_file();
    void save_month_book();
    // Start-up: clears the alarm, loads the viewed month, takes today out and returns it.
    void start_up();
    void draw_month_grid();
    // Opens the screen of a sub-screen (1 month selection, 2 perpetual list,
    // 3 and 5 month calendar, 4 day list); returns after a module switch or help.
    void open(console::SubScreen sub_screen);
    // Run by the key wait when the clock corner is redrawn.
    void alarm_check();
    // Puts back what a screen holds out of the month book (the open day's items).
    void put_back();

    // --- month book (month_book.cpp) -----------------------------------------
    void switch_loaded_month();
    void compact();
    void sort_by_date_and_time();
    void take_out_the_day();
    void return_the_day();
    static std::string month_file_name(int year, int month);

    // --- perpetual items (perpetual.cpp) --------------------------------------
    void expand();
    void add_instance(const Record& r, calendar::PackedDate date);

    // --- entry form (entry_form.cpp) -------------------------------------------
    // Asks for one field (1..6) of the record; field 1 returns the new recurrence code or 0.
    int enter_field(Record& r, int field);

    // --- alarm (alarm.cpp) ----------------------------------------------------
    void choose_next_alarm();
    const Record& alarm_record() const { return m_alarm; }

    // --- state, for the screens and the tests ----------------------------------
    MonthTable& month_book() { return m_book; }
    DayTable& day_table() { return m_day; }
    PerpetualTable& perpetuals() { return m_perpetuals; }
    int loaded_month_key() const { return m_loaded_key; }
    bool day_is_out() const { return m_day_out; }
    const ReportFilter& report_filter() const { return m_filter; }

private:
    // --- screens -----------------------------------------------------------
    void open_month_selection();       // month_selection.cpp
    void step_month(int month);        // month_selection.cpp
    void open_month_calendar();        // month_calendar.cpp
    void open_day_list();              // day_list.cpp
    void open_perpetual_list();        // perpetual_list.cpp
    void report_dialog();              // report.cpp
    void run_report();                 // report.cpp

    // --- month book helpers (month_book.cpp) ----------------------------------
    void load_month_file();
    // Records of the month, counting the day's items while they are out.
    int month_total() const { return m_book.count() + (m_day_out ? m_day.count() : 0); }
    void show_full_month();

    // --- perpetual helpers (perpetual.cpp) --------------------------------------
    void expand_record(const Record& r);

    // --- entry form helpers (entry_form.cpp) -------------------------------------
    int enter_recurrence(Record& r);
    void day_list_add_sequence(Record& r);

    // --- calendar helpers (month_calendar.cpp) ----------------------------------
    int draw_the_calendar();
    void draw_calendar_day(bool highlighted);
    void move_in_calendar(int key, int week_rows);

    // --- day list helpers (day_list.cpp) ------------------------------------------
    void draw_day_list();
    void sort_day_table();
    void draw_day_row(int row, bool cursor);
    void print_item_columns(const Record& r, bool cursor);
    void print_day_title();
    enum class DayStep { kStay, kRedraw, kLeave };
    DayStep act_on_day_key(int key);
    DayStep move_cursor_down();
    DayStep move_cursor_up();
    void complete_item();
    void change_item();
    void delete_item();
    void add_item();
    void daily_printout();
    Record* item_under_cursor();

    console::ScreenContext& m_ctx;
    console::Console& m_con;
    calendar::ViewedDate m_viewed;

    MonthTable m_book;
    int m_loaded_key = 0;
    std::string m_book_name;
    DayTable m_day;
    bool m_day_out = false;
    PerpetualTable m_perpetuals;
    Record m_alarm;

    ListPlace m_day_place;
    ListPlace m_perpetual_place;
    int m_selected_field = 1;
    calendar::ViewedDate m_perpetual_saved_view;
    ReportFilter m_filter;
};

// The printed list of perpetual records, fifty a page under numbered headings.
void print_perpetual_listing(console::Console& con, std::span<const Record> records, calendar::PackedDate today);

}  // namespace kelm::accountant
