// The alarm: one pending item of the day, held in the alarm record, rings on
// the bottom line during the ten minutes before its time while the program
// waits for a key (80 columns only: the console's idle tick runs the check).
#include "accountant/accountant.h"

#include "calendar/fields.h"

namespace kelm::accountant {

namespace {

// The pause between repetitions of the message; a sleep, the key is seen after it.
constexpr int kAlarmPauseMs = 500;

// Minutes since midnight of a time value.
int minutes_of(int t) { return t / 100 * 60 + t % 100; }

// The clock on line 23 and the message with its bell on line 24.
void show_alarm_message(console::Console& con, const Record& alarm, int now) {
    con.go_to(0, 23);
    con.print_string(calendar::format_time(now));
    con.new_line();
    con.blank_cells(79);
    con.print_string("*** ALARM *** Appointment at ");
    con.print_string(calendar::format_time(alarm.time));
    con.print_string(" : ");
    con.print_string(alarm.text());
    con.print_string(" ***");
    con.put_character(7);
}

}  // namespace

// Takes the first item of the day table that is later than now and than the
// pending alarm; one with the pending alarm's description only when it lies
// more than ten minutes after it.
void Accountant::choose_next_alarm() {
    for (const Record& item : m_day.records()) {
        const int now = m_con.time_of_day();
        if (item.time <= now || item.time <= m_alarm.time) continue;
        if (item.text() != m_alarm.text() || minutes_of(item.time) - minutes_of(m_alarm.time) > 10) {
            m_alarm = item;
            return;
        }
    }
}

// Rings from ten minutes before the alarm's time until that time or a key; the
// key is read and thrown away, so it does not reach the waiting screen. A key
// typed while no message was shown is left for the screen (this also holds
// when the key wait below redraws a changed minute and comes back here).
void Accountant::alarm_check() {
    if (m_alarm.time == 0) return;
    if (minutes_of(m_alarm.time) - minutes_of(m_con.time_of_day()) > 10) return;
    bool shown = false;
    for (;;) {
        const int now = m_con.time_of_day();
        // A hang-up or terminate request ends the ringing at once, so that the
        // key wait can save the data files instead of ringing on for minutes.
        if (m_alarm.time <= now || m_con.key_waiting() || m_con.platform().hangup_requested()) break;
        show_alarm_message(m_con, m_alarm, now);
        shown = true;
        m_con.platform().pause_ms(kAlarmPauseMs);
    }
    if (!shown) return;
    if (m_con.key_waiting()) {
        m_alarm.time = static_cast<std::int16_t>(m_con.time_of_day());
        m_con.wait_for_key();
    }
    m_con.show_legends(m_con.highlighted_key());
}

}  // namespace kelm::accountant
