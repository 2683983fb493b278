// The month selection: nine months around the viewed month in a 3 x 3 grid.
#include "accountant/accountant.h"
#include "calendar/fields.h"
#include "platform/keys.h"

namespace kelm::accountant {

namespace {

// Jan, Feb, ... with June, July and Sept kept at four letters.
std::string_view short_month_name(int month) {
    // The view points into the calendar's constant name table, so the piece returned stays valid
    // after this function ends. A name shorter than the cut, such as May, comes back whole.
    const std::string_view name = calendar::month_name(month);
    return name.substr(0, month == 6 || month == 7 || month == 9 ? 4 : 3);
}

}  // namespace

void Accountant::draw_month_grid() {
    m_con.new_page();
    for (int r = -1; r <= 1; ++r) {
        for (int c = -1; c <= 1; ++c) {
            // Row and column offsets reach from four months back to four ahead, so the sum lies in
            // -3..16 and one correction by 12 is enough. With January 1990 viewed, the top left
            // cell gives -3, which becomes September 1989.
            int month = m_viewed.month + 3 * r + c;
            int year = m_viewed.year;
            if (month < 1) month += 12, --year;
            if (month > 12) month -= 12, ++year;
            // Cells beyond the supported years stay blank, while the others keep their places.
            if (year < calendar::kFirstYear || year > calendar::kLastYear) continue;
            m_con.go_to_in_window(13 * (c + 1), 25 / 3 * (r + 1));
            if (r == 0 && c == 0) m_con.highlight_on();
            m_con.print_string(short_month_name(month));
            m_con.print_comma();
            m_con.print_string(std::to_string(year));
            m_con.highlight_off();
        }
    }
}

// Moves the viewed month to m (which may lie one year out), within 1983..2099.
void Accountant::step_month(int month) {
    // The year is worked out in a local copy, so a refused step leaves month and year both as they
    // were.
    int year = m_viewed.year;
    if (month < 1) month += 12, --year;
    if (month > 12) month -= 12, ++year;
    if (year < calendar::kFirstYear || year > calendar::kLastYear) return;
    m_viewed.month = month;
    m_viewed.year = year;
}

void Accountant::open_month_selection() {
    for (;;) {
        draw_month_grid();
        m_con.set_legend_line2("F5-Perpts");
        m_con.show_legends(0);
        m_con.clear_bottom_prompt_line();
        m_con.print_string("Select Month >> ");
        const int k = m_con.read_key();
        m_con.clear_bottom_prompt_line();
        if (const auto leaving = console::leaving_key(k, console::Module::kAppointments, console::kFunctionMenu))
            return m_ctx.navigator.follow(*leaving);
        switch (k) {
        case key::kLeft: step_month(m_viewed.month - 1); break;
        case key::kRight: case key::kTab: step_month(m_viewed.month + 1); break;
        case key::kUp: step_month(m_viewed.month - 3); break;
        case key::kDown: step_month(m_viewed.month + 3); break;
        case key::kEnter:
            // The movement keys change only m_viewed; the loaded month has to follow before the
            // calendar screen opens.
            switch_loaded_month();
            return m_ctx.navigator.module_switch(console::book_screen(console::SubScreen::kMonthCalendar));
        case key::kF5: return m_ctx.navigator.module_switch(console::book_screen(console::SubScreen::kPerpetualList));
        default: break;
        }
    }
}

}  // namespace kelm::accountant
