// SPDX-License-Identifier: MIT
// The appointment book's screens as the shell sees them: the month selection,
// the perpetual list, the month calendar with its reports, the day list, and
// the alarm, over the book's data.
#pragma once

#include "screens/accountant/day_list.h"
#include "screens/accountant/desk.h"
#include "screens/accountant/entry_form.h"
#include "screens/accountant/month_calendar.h"
#include "screens/accountant/month_selection.h"
#include "screens/accountant/perpetual_list.h"
#include "screens/accountant/report.h"

namespace kelm::accountant::screens {

class BookScreens {
public:
    BookScreens(console::ScreenContext& ctx, AppointmentBook& book);
    BookScreens(const BookScreens&) = delete;
    BookScreens& operator=(const BookScreens&) = delete;

    calendar::ViewedDate& viewed() { return m_desk.viewed; }
    // Start-up: no alarm yet, the viewed month loaded and expanded, and the
    // viewed day taken out and returned once so that the alarm chooses its first item.
    void start_up();
    void draw_month_grid() { m_months.draw_grid(); }
    // Opens a sub-screen; returns after a module switch or help.
    void open(console::SubScreen sub_screen);
    // Run by the key wait when the clock corner is redrawn.
    void alarm_check();
    // The command run when an alarm starts ringing (none when empty), and
    // whether the month calendar marks the days that hold active items.
    void set_alarm_command(std::vector<std::string> words) { m_desk.alarm_command = std::move(words); }
    void set_day_marks(bool on) { m_desk.day_marks = on; }
    // Puts back what a screen holds out of the month book (the open day's
    // items), journalling an item the entry form was changing.
    void put_back() { m_desk.put_back(); }

    EntryForm& entry_form() { return m_form; }
    const Report& report() const { return m_report; }

private:
    BookDesk m_desk;
    EntryForm m_form;
    MonthSelection m_months;
    Report m_report;
    MonthCalendar m_calendar;
    DayList m_day;
    PerpetualList m_perpetuals;
};

}  // namespace kelm::accountant::screens
