// SPDX-License-Identifier: MIT
#include "screens/accountant/entry_form.h"

#include <algorithm>

#include "console/fields.h"

namespace kelm::accountant::screens {

namespace {

// Shows the prompt and reads a day number of 1..maximum (0 otherwise) in a field
// that ends before the frame (column 39), so that a long entry stays inside the window.
int read_day_number(console::Console& con, std::string_view prompt, int maximum) {
    con.print_string(prompt);
    // The prompt for the day of the month is 30 characters long, which leaves 9, so the field is
    // read with 10. The longer prompt for the quarter has 32 and gives 8.
    const int room = 39 - static_cast<int>(prompt.size());
    return calendar::bounded_number(con.read_field(std::min(15, room + 1)), maximum);
}

}  // namespace

// Writes the answer straight into the record. When the day list changes an item, that record is
// the one in its table, so there is no copy to throw away.
int EntryForm::enter_field(Record& r, int field) {
    m_con.clear_prompt_area();
    switch (field) {
    case kRecurrenceField: return enter_recurrence(r);
    case kTimeField:
        m_con.print_string("Time >> ");
        r.time = console::read_time(m_con);
        break;
    case kAmountField:
        m_con.print_string("Amount >> ");
        // The old tax mark is cleared first because the result of read_amount is only OR-ed in;
        // without this a mark once set could not be taken off.
        r.flags &= static_cast<std::uint8_t>(~kTaxable);
        r.flags |= static_cast<std::uint8_t>(console::read_amount(m_con, r.amount));
        break;
    case kKindField:
        m_con.print_string("Obligation/Appointment >> ");
        r.flags &= static_cast<std::uint8_t>(~kAppointment);
        // Any key but 'O' makes the item an appointment, while in the next field any key but 'B'
        // makes it personal.
        if (m_con.read_key() != 'O') r.flags |= kAppointment;
        break;
    case kBusinessField:
        m_con.print_string("Personal/Business >> ");
        r.flags &= static_cast<std::uint8_t>(~kBusiness);
        if (m_con.read_key() == 'B') r.flags |= kBusiness;
        break;
    case kDescriptionField:
        m_con.print_string("Description\n>> ");
        r.set_text(m_con.read_field(28));
        m_con.clear_prompt_area();
        break;
    default: break;
    }
    return 0;
}

// The type and its day, then the starting date; the viewed date is kept. A
// cancelled type asks nothing more and leaves the record as it was; a starting
// date outside 1983..2099 means today.
int EntryForm::enter_recurrence(Record& r) {
    m_con.print_string("Select Type:\n");
    m_con.print_string("D-Daily, W-Weekly, M-Monthly,\n  Q-Quarterly, A-Annual\n>> ");
    const int type = m_con.read_key_and_clear_prompt_area();
    if (type != 'D' && type != 'W' && type != 'M' && type != 'Q' && type != 'A') return 0;
    // Saved before the recurrence is asked for, not just before the starting date: the annual type
    // reads its day into the viewed date as well.
    const calendar::ViewedDate saved = m_desk.viewed;
    const int code = recurrence_code_for(type);
    m_con.clear_prompt_area();
    m_con.print_string("Enter Starting Date (ESC for today)\n>> ");
    calendar::PackedDate start = console::read_date(m_con, m_desk.viewed);
    // read_date leaves the typed date in the viewed date, so the range check looks there. The
    // viewed date may be restored only after this line.
    if (start == 0 || !calendar::is_supported_date(m_desk.viewed)) start = m_desk.today();
    r.start = start;
    m_desk.viewed = saved;
    m_con.clear_prompt_area();
    // A perpetual record keeps its recurrence code in the date field; the day it starts from is in
    // start.
    r.date = static_cast<std::uint16_t>(code);
    return code;
}

// A day of year that no year has (13/01, 04/31) gives no code; 02/29 is a day.
int EntryForm::recurrence_code_for(int type) {
    switch (type) {
    case 'D': return recurrence_code(Recurrence::kDaily, 0);
    case 'W': {
        m_con.print_string("Select Day of Week:\n");
        m_con.print_string("1-Sun,2-Mon,3-Tues,4-Wed,\n 5-Thurs,6-Fri,7-Sat\n>> ");
        const int k = m_con.read_key();
        // The digit is the weekday's number counted from Sunday as 1, so '3' gives a weekly code
        // for Tuesday.
        return k >= '1' && k <= '7' ? recurrence_code(Recurrence::kWeekly, k - '0') : 0;
    }
    case 'M': {
        const int n = read_day_number(m_con, "Enter Day of Month (1..31) >> ", 31);
        return n != 0 ? recurrence_code(Recurrence::kMonthly, n) : 0;
    }
    case 'Q': {
        // 92 is the length of the longest quarter, July to September: 31 + 31 + 30.
        const int n = read_day_number(m_con, "Enter Day of Quarter (1..92) >> ", 92);
        return n != 0 ? recurrence_code(Recurrence::kQuarterly, n) : 0;
    }
    // Stands for 'A', since enter_recurrence lets only the five type letters through.
    default: {
        const calendar::DateOrder order = m_con.date_order();
        m_con.print_string("Enter Day of Year (" + std::string(calendar::day_of_year_form(order)) + ", e.g. " +
                           calendar::format_day_of_year(1, 23, order) + ")\n>> ");
        calendar::ViewedDate& v = m_desk.viewed;
        const calendar::PackedDate d = console::read_date(m_con, v);
        // The month is tested first so that month_length is asked only about 1 to 12. 1984 is a
        // leap year, which lets 02/29 pass while 04/31 fails. The code is made from month and day
        // alone, so a typed year has no effect on it.
        const bool real_day =
            v.month >= 1 && v.month <= 12 && v.day >= 1 && v.day <= calendar::month_length(1984, v.month);
        return d != 0 && real_day ? annual_code(v.month, v.day) : 0;
    }
    }
}

void EntryForm::add_sequence(Record& r) {
    using console::DisplaySettings;
    const DisplaySettings& settings = m_con.settings();
    enter_field(r, kTimeField);
    // A switch of 0 means that the amount is asked for; with another value the record keeps the
    // amount it came with.
    if (settings[DisplaySettings::kAmountSwitch] == 0) enter_field(r, kAmountField);
    // 0 asks each time, 'A' makes each new item an appointment, and any other value makes it an
    // obligation, without a prompt.
    const int kind = settings[DisplaySettings::kDefaultKind];
    if (kind == 0)
        enter_field(r, kKindField);
    else if (kind == 'A')
        r.flags |= kAppointment;
    else
        r.flags &= static_cast<std::uint8_t>(~kAppointment);
    enter_field(r, kBusinessField);
    enter_field(r, kDescriptionField);
}

}  // namespace kelm::accountant::screens
