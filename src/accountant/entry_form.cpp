// The entry form: one prompt a field of an appointment record, in the prompt
// area of the window, and the day list's sequence for a new item.
#include <algorithm>

#include "accountant/accountant.h"
#include "calendar/fields.h"
#include "console/fields.h"

namespace kelm::accountant {

namespace {

// Shows the prompt and reads a day number of 1..maximum (0 otherwise) in a field
// that ends before the frame (column 39), so that a long entry stays inside the window.
int read_day_number(console::Console& con, std::string_view prompt, int maximum) {
    con.print_string(prompt);
    const int room = 39 - static_cast<int>(prompt.size());
    const int n = calendar::leading_number(con.read_field(std::min(15, room + 1)));
    return n >= 1 && n <= maximum ? n : 0;
}

}  // namespace

int Accountant::enter_field(Record& r, int field) {
    m_con.clear_prompt_area();
    switch (field) {
    case 1: return enter_recurrence(r);
    case 2:
        m_con.print_string("Time >> ");
        r.time = console::read_time(m_con);
        break;
    case 3:
        m_con.print_string("Amount >> ");
        r.flags &= ~kTaxable;
        r.flags |= static_cast<std::uint8_t>(console::read_amount(m_con, r.amount));
        break;
    case 4:
        m_con.print_string("Obligation/Appointment >> ");
        r.flags &= ~kAppointment;
        if (m_con.read_key() != 'O') r.flags |= kAppointment;
        break;
    case 5:
        m_con.print_string("Personal/Business >> ");
        r.flags &= ~kBusiness;
        if (m_con.read_key() == 'B') r.flags |= kBusiness;
        break;
    case 6:
        m_con.print_string("Description\n>> ");
        r.set_text(m_con.read_field(28));
        m_con.clear_prompt_area();
        break;
    default: break;
    }
    return 0;
}

// Field 1: the type and its day, then the starting date. The viewed date is kept.
// A day of year that no year has (13/01, 04/31) gives the code 0, and a starting
// date outside 1983..2099 means today.
int Accountant::enter_recurrence(Record& r) {
    m_con.print_string("Select Type:\n");
    m_con.print_string("D-Daily, W-Weekly, M-Monthly,\n  Q-Quarterly, A-Annual\n>> ");
    const int type = m_con.read_key_and_clear_prompt_area();
    const calendar::ViewedDate saved = m_viewed;
    int code = 0;
    switch (type) {
    case 'D': code = 0x200; break;
    case 'W': {
        m_con.print_string("Select Day of Week:\n");
        m_con.print_string("1-Sun,2-Mon,3-Tues,4-Wed,\n 5-Thurs,6-Fri,7-Sat\n>> ");
        const int k = m_con.read_key();
        if (k >= '1' && k <= '7') code = 0x400 + (k - '0');
        break;
    }
    case 'M': {
        const int n = read_day_number(m_con, "Enter Day of Month (1..31) >> ", 31);
        if (n != 0) code = 0x600 + n;
        break;
    }
    case 'Q': {
        const int n = read_day_number(m_con, "Enter Day of Quarter (1..92) >> ", 92);
        if (n != 0) code = 0x800 + n;
        break;
    }
    case 'A': {
        m_con.print_string("Enter Day of Year (mm/dd, e.g. 01/23)\n>> ");
        const calendar::PackedDate d = console::read_date(m_con, m_viewed);
        const bool real_day = m_viewed.month >= 1 && m_viewed.month <= 12 && m_viewed.day >= 1 &&
                              m_viewed.day <= calendar::month_length(1984, m_viewed.month);
        if (d != 0 && real_day) code = 0xA00 + (d & 0x1FF);
        break;
    }
    default: return 0;
    }
    m_con.clear_prompt_area();
    m_con.print_string("Enter Starting Date (ESC for today)\n>> ");
    calendar::PackedDate start = console::read_date(m_con, m_viewed);
    if (start == 0 || !calendar::is_supported_date(m_viewed)) start = m_ctx.navigator.today();
    r.start = start;
    m_viewed = saved;
    m_con.clear_prompt_area();
    r.date = static_cast<std::uint16_t>(code);
    return code;
}

// Time, amount unless switched off, kind unless a default is configured,
// personal or business, description.
void Accountant::day_list_add_sequence(Record& r) {
    const console::DisplaySettings& settings = m_con.settings();
    enter_field(r, 2);
    if (settings[console::DisplaySettings::kAmountSwitch] == 0) enter_field(r, 3);
    const int kind = settings[console::DisplaySettings::kDefaultKind];
    if (kind == 0) enter_field(r, 4);
    else if (kind == 'A') r.flags |= kAppointment;
    else r.flags &= ~kAppointment;
    enter_field(r, 5);
    enter_field(r, 6);
}

}  // namespace kelm::accountant
