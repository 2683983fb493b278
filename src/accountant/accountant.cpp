#include "accountant/accountant.h"

namespace kelm::accountant {

Accountant::Accountant(console::ScreenContext& ctx) : m_ctx(ctx), m_con(ctx.console) {}

// Start-up: no alarm yet, today's month loaded and expanded, and today taken out
// and returned once so that the alarm chooses its first item.
void Accountant::start_up() {
    m_alarm = Record{};
    switch_loaded_month();
    take_out_the_day();
    return_the_day();
    m_day_place = {};
    m_perpetual_place = {};
    m_selected_field = 1;
}

void Accountant::open(console::SubScreen sub_screen) {
    using console::SubScreen;
    switch (sub_screen) {
    case SubScreen::kMonthSelection: open_month_selection(); break;
    case SubScreen::kPerpetualList: open_perpetual_list(); break;
    case SubScreen::kMonthCalendar: case SubScreen::kCalendarFromDayList: open_month_calendar(); break;
    case SubScreen::kDayList: open_day_list(); break;
    case SubScreen::kResume: m_ctx.navigator.module_switch(console::book_screen(SubScreen::kMonthSelection));
    }
}

}  // namespace kelm::accountant
