// SPDX-License-Identifier: MIT
#include "screens/accountant/alarm_bell.h"

#include "calendar/fields.h"
#include "platform/printer.h"

namespace kelm::accountant::screens {

namespace {

// The pause between repetitions of the message; a sleep, the key is seen after it.
constexpr int kAlarmPauseMs = 500;

// The clock on line 23 and the message with its bell on line 24.
void show_alarm_message(console::Console& con, const Record& item, int now) {
    con.go_to(0, 23);
    con.print_string(calendar::format_time(now));
    con.new_line();
    con.blank_cells(79);
    con.print_string("*** ALARM *** Appointment at ");
    con.print_string(calendar::format_time(item.time));
    con.print_string(" : ");
    con.print_string(item.text());
    con.print_string(" ***");
    con.put_character(7);
}

// The time as "9:30A" and the description in UTF-8, each an argument of its own.
void start_alarm_command(console::Console& con, const Record& item, std::vector<std::string> words) {
    std::string time = calendar::format_time(item.time);
    std::erase(time, ' ');
    words.push_back(time);
    words.push_back(platform::text_as_utf8(item.text()));
    con.platform().start_command(words);
}

}  // namespace

void ring_alarm_if_due(console::Console& con, Alarm& alarm, const std::vector<std::string>& command,
                       const std::function<bool(const Record&)>& claim) {
    alarm.choose_next(con.time_of_day());  // past the item whose time has come, on any screen
    if (!alarm.due(con.time_of_day())) return;
    bool shown = false;
    for (;;) {
        const int now = con.time_of_day();
        // A hang-up or terminate request ends the ringing at once, so that the
        // key wait can save the data files instead of ringing on for minutes.
        if (alarm.item().time <= now || con.key_waiting() || con.platform().hangup_requested()) break;
        show_alarm_message(con, alarm.item(), now);
        if (!shown && claim(alarm.item()) && !command.empty()) start_alarm_command(con, alarm.item(), command);
        shown = true;
        con.platform().pause_ms(kAlarmPauseMs);
    }
    if (!shown) return;
    if (con.key_waiting()) {
        alarm.silence(con.time_of_day());
        con.wait_for_key();
    }
    con.show_legends(con.highlighted_key());
}

}  // namespace kelm::accountant::screens
