// SPDX-License-Identifier: MIT
// The alarm on the screen: how it rings, stops and is dismissed while the
// program waits for a key.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "screen_fixture.h"

namespace kelm::test {
namespace {

// Only the day varies between items, because start() writes them all to the one file for March
// 1985.
constexpr calendar::PackedDate march(int day) { return calendar::pack_date(1985, 3, day); }

// The organiser running at the given clock with one month file for March 1985.
class AlarmScreen : public ::testing::Test {
protected:
    // The configuration, the month file and the clock are in place before the organiser starts, so
    // an alarm is already chosen when the menu appears. Times in the items are hours times 100
    // plus minutes: 1430 is 2:30P.
    void start(int hour, int minute, const std::vector<Record>& march_items, int columns = 80) {
        s.write_readable_config(columns);
        s.write_file("MAR85.MON", file_image(march_items));
        s.platform().set_clock({1985, 3, 15, hour, minute, 0, 0});
        s.start_at_menu("3/15/85");
    }
    // The bottom row is shared: it shows the key legends until an alarm puts its message over
    // them.
    std::string message() { return s.row(24); }
    bool ringing() { return message().find("*** ALARM ***") != std::string::npos; }

    // GoogleTest builds a new fixture object for each test, so no clock, file or alarm carries
    // over.
    Harness s;
};

TEST_F(AlarmScreen, RingsFromTenMinutesBeforeAndTheDismissingKeyIsThrownAway) {
    start(10, 0, {item(march(15), 1430, "Dentist")});
    ASSERT_EQ(s.organiser().appointment_book().alarm.item().time, 1430);
    // Eleven minutes before 14:30, the last minute that must stay silent.
    s.set_clock(14, 19);
    EXPECT_FALSE(ringing()) << s.dump();
    // Drops the bells counted so far, so that the count taken after 14:20 belongs to the alarm
    // alone.
    s.screen().take_bells();

    s.set_clock(14, 20);
    ASSERT_TRUE(ringing()) << s.dump();
    EXPECT_EQ(s.text(0, 24, 51), "*** ALARM *** Appointment at  2:30P   : Dentist ***");
    EXPECT_EQ(s.text(0, 23, 8), " 2:20P  ");
    // Only a lower bound, since the bell may sound again as the message repeats.
    EXPECT_GE(s.screen().take_bells(), 1);
    s.set_clock(14, 22);
    ASSERT_TRUE(ringing());
    EXPECT_EQ(s.text(0, 23, 8), " 2:22P  ") << "the clock goes on while the message repeats";

    // F2 would open the Note Pad; it only silences the alarm.
    s.press(key::kF2);
    EXPECT_FALSE(ringing()) << s.dump();
    EXPECT_EQ(s.organiser().console().current_module(), console::Module::kMenu);
    EXPECT_EQ(s.text(0, 21, 28), "Select Function 1 thru 4 >> ") << s.dump();
    EXPECT_EQ(s.text(0, 24, 40), "F1-TIME   F2-NOTES  F3-ROLDK  F4-CALC   ");
    EXPECT_EQ(s.text(40, 24, 14), "ESC-Leave Kelm");
    EXPECT_FALSE(s.organiser().appointment_book().alarm.pending()) << "nothing else is left today";

    // 14:25 is still between 14:20 and 14:30, so only the dismissal can keep the alarm quiet here.
    s.set_clock(14, 25);
    EXPECT_FALSE(ringing()) << "a dismissed alarm does not come back";
    s.press(key::kF2);
    EXPECT_EQ(s.organiser().console().current_module(), console::Module::kNotePad) << "keys reach the screens again";
    s.quit();
}

// No key is pressed while it rings. The F2 after 14:30 must therefore open the Note Pad at the
// first press; were it swallowed like a dismissing key, the menu would stay.
TEST_F(AlarmScreen, StopsByItselfAtTheItemsTimeAndLeavesTheNextKeyAlone) {
    start(14, 0, {item(march(15), 1430, "Dentist")});
    s.set_clock(14, 29);
    ASSERT_TRUE(ringing()) << s.dump();
    EXPECT_EQ(s.text(0, 23, 8), " 2:29P  ");
    s.set_clock(14, 30);
    EXPECT_FALSE(ringing()) << s.dump();
    EXPECT_EQ(s.text(0, 24, 40), "F1-TIME   F2-NOTES  F3-ROLDK  F4-CALC   ");
    s.press(key::kF2);
    EXPECT_EQ(s.organiser().console().current_module(), console::Module::kNotePad);
    s.quit();
}

// The same text alone does not silence an item: 9:05 is passed over after 9:00 has rung, yet 9:15
// with the same description still rings.
TEST_F(AlarmScreen, SameDescriptionAtNineAndFiveAfterRingsOnce) {
    start(8, 0,
          {item(march(15), 900, "Standup"), item(march(15), 905, "Standup"), item(march(15), 915, "Standup")});
    s.set_clock(8, 50);
    ASSERT_TRUE(ringing()) << s.dump();
    EXPECT_NE(message().find(" 9:00A   : Standup"), std::string::npos) << message();
    // The first alarm runs out at its own time, so the F1 below reaches the menu and is not spent
    // on dismissing it.
    s.set_clock(9, 0);
    EXPECT_FALSE(ringing());

    // Using the day list chooses again: 9:05 is skipped, 9:15 is taken.
    s.press(key::kF1);
    s.press(key::kEnter);
    s.press(key::kEnter);
    EXPECT_EQ(s.organiser().appointment_book().alarm.item().time, 915);
    // An alarm for 9:05 would ring from 8:55 to 9:05, so 9:02 falls inside the time it would have
    // used.
    s.set_clock(9, 2);
    EXPECT_FALSE(ringing()) << "nothing rings for 9:05";
    // Ten minutes before 9:15. The time in the message tells this alarm from one for 9:05.
    s.set_clock(9, 5);
    ASSERT_TRUE(ringing()) << s.dump();
    EXPECT_NE(message().find(" 9:15A   : Standup"), std::string::npos) << message();
    s.press('x');
    EXPECT_EQ(s.text(0, 18, 16), "Enter Option >> ") << "the day list still waits for its option";
    EXPECT_EQ(s.text(40, 24, 10), "F5-Add    ") << "the screen's legends come back";
    s.quit();
}

// The list is opened at 8:49, a minute before the ringing is due, so choosing again at that point
// must not pass over the 9:00 item.
TEST_F(AlarmScreen, OpeningTodaysListBeforeTheFirstItemKeepsIt) {
    start(8, 49, {item(march(15), 900, "Standup"), item(march(15), 930, "Review")});
    s.press(key::kF1);
    s.press(key::kEnter);
    s.press(key::kEnter);
    ASSERT_EQ(s.text(0, 18, 16), "Enter Option >> ") << s.dump();
    s.set_clock(8, 50);
    ASSERT_TRUE(ringing()) << s.dump();
    EXPECT_NE(message().find(" 9:00A   : Standup"), std::string::npos) << message();
    // Lets the 9:00 alarm end without a key. The day list gets no input from here on, so the 9:30
    // item has to be chosen without it.
    s.set_clock(9, 0);
    s.set_clock(9, 20);
    ASSERT_TRUE(ringing()) << "the next item rings without the day list being used";
    EXPECT_NE(message().find(" 9:30A   : Review"), std::string::npos) << message();
    s.quit();
}

TEST_F(AlarmScreen, ViewingAnotherDayRingsOnlyForToday) {
    start(8, 0, {item(march(15), 900, "Today's"), item(march(16), 1000, "Tomorrow's")});
    s.press(key::kF1);
    s.press(key::kEnter);
    // Moves the calendar from the 15th to the 16th, so the list opened next is tomorrow's while
    // the clock stays on today.
    s.press(key::kRight);
    s.press(key::kEnter);
    ASSERT_NE(s.dump().find("Saturday, March 16, 1985"), std::string::npos) << s.dump();
    s.set_clock(8, 50);
    ASSERT_TRUE(ringing()) << s.dump();
    EXPECT_NE(message().find(" 9:00A   : Today's"), std::string::npos) << message();
    s.set_clock(9, 0);
    // Ten minutes before tomorrow's 10:00 item, which would ring now if only the time of day were
    // compared.
    s.set_clock(9, 50);
    EXPECT_FALSE(ringing()) << s.dump();
    s.quit();
}

// A perpetual item added for today is the alarm's at once, in the perpetual
// list, whether today's month or another one is loaded; deleted, it is gone.
TEST_F(AlarmScreen, FollowsThePerpetualListWhateverMonthIsLoaded) {
    for (const bool april : {false, true}) {
        SCOPED_TRACE(april ? "April loaded" : "March loaded");
        // A separate run for each pass, because the first one ends with an item still in its
        // perpetual list. No month file is written, so the 9:00 item can come only from that list.
        Harness run;
        run.write_readable_config();
        run.platform().set_clock({1985, 3, 15, 8, 0, 0, 0});
        run.start_at_menu("3/15/85");
        run.press(key::kF1);
        if (april) {
            run.press({key::kRight, key::kEnter, key::kEsc});  // April's calendar, and back
            // Without this check a failed move to April would leave both passes testing the same
            // month.
            ASSERT_TRUE(run.organiser().appointment_book().month.holds(1985, 4));
        }
        run.press(key::kF5);
        ASSERT_EQ(run.text(0, 0, 37), "Perpetual Appointment/Obligation List") << run.dump();
        // A daily item from today at 9:00: the type, Esc for today, the time, no amount, the letters, the text.
        const auto add_standup = [&] {
            run.press(key::kF5);
            run.type("d");
            run.press(key::kEsc);
            // The hour alone is enough for the time: 9 is stored as 900.
            run.type("9\r\rapStandup\r");
        };
        // A reference, so the checks below read the alarm as it stands after each addition and
        // deletion.
        const accountant::Alarm& alarm = run.organiser().appointment_book().alarm;
        add_standup();
        EXPECT_EQ(alarm.item().time, 900) << run.dump();
        EXPECT_EQ(alarm.item().text(), "Standup");
        run.press(key::kF7);
        run.press('Y');
        ASSERT_EQ(run.organiser().appointment_book().perpetuals.count(), 0) << run.dump();
        EXPECT_FALSE(alarm.pending()) << "the deleted item is not rung for";
        add_standup();
        run.set_clock(8, 50);
        EXPECT_NE(run.row(24).find("Appointment at  9:00A   : Standup"), std::string::npos) << run.dump();
        run.press('x');
        run.quit();
    }
}

// The clock starts at 14:25, inside the ten minutes before 14:30, so the alarm rings from the
// start without the clock being moved.
TEST_F(AlarmScreen, AHangUpWhileItRingsEndsTheRunAtOnce) {
    start(14, 25, {item(march(15), 1430, "Dentist")});
    ASSERT_TRUE(ringing()) << s.dump();
    s.platform().hang_up();
    // The run has to end while the clock still stands before the alarm's time.
    auto ended = std::async(std::launch::async, [&] { s.settle(); });
    const bool in_time = ended.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!in_time) s.set_clock(14, 30);  // stops a ringing that ignored the hang-up, so that the test ends
    // The other thread uses the harness too; it has to finish before the checks below read it.
    ended.wait();
    EXPECT_TRUE(in_time) << "the alarm rang on after the hang-up";
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.exit_status(), 0);
    EXPECT_TRUE(s.has_file("CALC.MRT")) << "the data files are saved";
}

// At 80 columns 14:25 would ring for this item. Each of the 25 rows is searched, so a message
// placed anywhere on the narrow screen would be found.
TEST_F(AlarmScreen, NoClockAndNoAlarmAtFortyColumns) {
    start(14, 0, {item(march(15), 1430, "Dentist")}, 40);
    s.set_clock(14, 25);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(s.row(row).find("ALARM"), std::string::npos) << s.dump();
    s.quit();
}

}  // namespace
}  // namespace kelm::test
