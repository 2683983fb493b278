// SPDX-License-Identifier: MIT
#include "screens/accountant/book_screens.h"

#include "model/accountant/reminders.h"
#include "screens/accountant/alarm_bell.h"

namespace kelm::accountant::screens {

// The screens share one desk, and with it the book and the remembered places. The day list and the
// perpetual list also share one entry form, and the calendar uses the same report object as
// m_report.
BookScreens::BookScreens(console::ScreenContext& ctx, AppointmentBook& book)
    : m_desk(ctx, book),
      m_form(m_desk),
      m_months(m_desk),
      m_report(m_desk),
      m_calendar(m_desk, m_report),
      m_day(m_desk, m_form),
      m_perpetuals(m_desk, m_form) {}

void BookScreens::start_up() {
    m_desk.book.alarm.clear();
    m_desk.switch_loaded_month();
    m_desk.take_out_the_day();
    m_desk.return_the_day();
    // Resets the list places and the selected field held in the shared desk, so nothing remembered
    // there from earlier use carries over.
    m_desk.day_place = {};
    m_desk.perpetual_place = {};
    m_desk.selected_field = EntryForm::kRecurrenceField;
}

void BookScreens::open(console::SubScreen sub_screen) {
    using console::SubScreen;
    switch (sub_screen) {
    case SubScreen::kMonthSelection: m_months.open(); break;
    case SubScreen::kPerpetualList: m_perpetuals.open(); break;
    case SubScreen::kMonthCalendar:
    case SubScreen::kCalendarFromDayList: m_calendar.open(); break;
    case SubScreen::kDayList: m_day.open(); break;
    // Opens no screen itself, but asks the desk to go to the month selection.
    case SubScreen::kResume: m_desk.go(SubScreen::kMonthSelection); break;
    }
}

// The alarm's warning is the reminders' ten-minute warning of the same item
// today: the fired record in the data folder says whether kelm remind gave it.
void BookScreens::alarm_check() {
    // Called at most once per ringing, when the message is first shown, and even if no command is
    // set. False holds back only the command, not the message or bell.
    const auto claim = [this](const Record& item) {
        return claim_warning(m_desk.con.platform().files().data_dir(),
                             Warning{m_desk.today(), item.time, kAlarmLead, std::string(item.text())});
    };
    ring_alarm_if_due(m_desk.con, m_desk.book.alarm, m_desk.alarm_command, claim);
}

}  // namespace kelm::accountant::screens
