// SPDX-License-Identifier: MIT
#include "screens/accountant/month_selection.h"

#include "platform/keys.h"

namespace kelm::accountant::screens {

namespace {

// Jan, Feb, ... with June, July and Sept kept at four letters.
std::string_view short_month_name(int month) {
    const std::string_view name = calendar::month_name(month);
    return name.substr(0, month == 6 || month == 7 || month == 9 ? 4 : 3);
}

}  // namespace

void MonthSelection::draw_grid() {
    m_con.new_page();
    const calendar::ViewedDate& viewed = m_desk.viewed;
    for (int r = -1; r <= 1; ++r) {
        for (int c = -1; c <= 1; ++c) {
            // The offset runs from -4 to +4, so January asks for month -3 at the top left and
            // December for month 16 at the bottom right; wrapped_month turns these into a real
            // month with its own year.
            const calendar::YearMonth m = calendar::wrapped_month(viewed.year, viewed.month + 3 * r + c);
            // A month outside the supported years leaves its cell blank; the other cells keep
            // their places.
            if (!calendar::is_supported_year(m.year)) continue;
            // The integer division 25 / 3 gives 8, so the cells start at columns 0, 13 and 26 and
            // on rows 0, 8 and 16.
            m_con.go_to_in_window(13 * (c + 1), 25 / 3 * (r + 1));
            if (r == 0 && c == 0) m_con.highlight_on();
            m_con.print_string(short_month_name(m.month));
            m_con.print_comma();
            m_con.print_string(std::to_string(m.year));
            m_con.highlight_off();
        }
    }
}

void MonthSelection::open() {
    calendar::ViewedDate& viewed = m_desk.viewed;
    for (;;) {
        // Drawn anew on every pass, because the arrows change the viewed month and the grid is
        // centred on it.
        draw_grid();
        m_con.set_legend_line2("F5-Perpts");
        m_con.show_legends(0);
        m_con.clear_bottom_prompt_line();
        m_con.print_string("Select Month >> ");
        const int k = m_con.read_key();
        m_con.clear_bottom_prompt_line();
        if (const auto leaving = console::leaving_key(k, console::Module::kAppointments, console::kFunctionMenu))
            return m_desk.ctx.navigator.follow(*leaving);
        switch (k) {
        // The steps mirror the grid: one column is one month, one row three.
        case key::kLeft: calendar::step_month(viewed, viewed.month - 1); break;
        case key::kRight:
        case key::kTab: calendar::step_month(viewed, viewed.month + 1); break;
        case key::kUp: calendar::step_month(viewed, viewed.month - 3); break;
        case key::kDown: calendar::step_month(viewed, viewed.month + 3); break;
        // The arrows move only the viewed month, so the loaded month has to be switched before the
        // calendar opens.
        case key::kEnter: m_desk.switch_loaded_month(); return m_desk.go(console::SubScreen::kMonthCalendar);
        case key::kF5: return m_desk.go(console::SubScreen::kPerpetualList);
        default: break;
        }
    }
}

}  // namespace kelm::accountant::screens
