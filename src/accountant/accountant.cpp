#include "accountant/accountant.h"

namespace kelm::accountant {

Accountant::Accountant(shell::Context& ctx) : m_ctx(ctx), m_con(ctx.console) {}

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

void Accountant::open(int sub_screen) {
    switch (sub_screen) {
    case 1: open_month_selection(); break;
    case 2: open_perpetual_list(); break;
    case 3: case 5: open_month_calendar(); break;
    case 4: open_day_list(); break;
    default: m_ctx.switchboard.module_switch(17);
    }
}

}  // namespace kelm::accountant
