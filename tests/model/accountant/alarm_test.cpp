// SPDX-License-Identifier: MIT
// The alarm's choice of the next item of today to ring for.
#include <gtest/gtest.h>

#include "model/accountant/alarm.h"
#include "model/accountant/book_fixture.h"
#include "support/records.h"

namespace kelm::test {
namespace {

// Packs a day of March 1985. It is constexpr so that kToday below can be a compile-time constant.
constexpr calendar::PackedDate march(int day) { return calendar::pack_date(1985, 3, day); }
// The middle of the month, so that items can lie on either side of today: the 12th is an earlier
// day and the 16th a later one.
constexpr calendar::PackedDate kToday = march(15);

// Gives an alarm that has learned the records but has not been asked to choose; callers run
// choose_next with a time before they look at item(). The records are often a temporary list, gone
// once this returns, so the alarm has to keep copies.
accountant::Alarm alarm_for(const std::vector<Record>& records) {
    accountant::Alarm alarm;
    alarm.learn_today(records, kToday);
    return alarm;
}

TEST(AlarmChoice, TakesTheEarliestLaterItemOfToday) {
    // Times are hours times 100 plus minutes, so 930 is 9:30. A chosen time of 0 stands for no
    // item at all, which is unambiguous because an item with time 0 is never chosen.
    struct Case {
        const char* what;
        int now;
        std::vector<Record> items;
        int chosen;
    };
    const std::vector<Case> cases = {
        {"no items", 1000, {}, 0},
        {"an item without a time never rings", 1000, {item(kToday, 0, "untimed")}, 0},
        {"a passed item is skipped", 1000, {item(kToday, 930, "past"), item(kToday, 1100, "later")}, 1100},
        {"an item at the current minute is skipped", 1000, {item(kToday, 1000, "now")}, 0},
        {"the earliest, not the first in the table", 1000, {item(kToday, 1500, "b"), item(kToday, 1030, "a")}, 1030},
        {"completed items count too", 1000, {item(kToday, 1200, "done", 0, accountant::kCompleted)}, 1200},
        {"another day's items do not", 1000, {item(march(16), 1100, "tomorrow"), item(kToday, 1400, "b")}, 1400},
        {"an obligation carried over to today does", 1000, {item(march(12), 1100, "overdue")}, 1100},
        {"an appointment of an earlier day does not", 1000, {item(march(12), 1100, "gone", accountant::kAppointment)}, 0},
        {"hidden markers do not", 1000, {item(kToday, 1100, "deleted", 0, accountant::kWithdrawn)}, 0},
    };
    // Each case gets an alarm of its own, since an alarm remembers what it holds and what has
    // rung.
    for (const Case& c : cases) {
        accountant::Alarm alarm = alarm_for(c.items);
        alarm.choose_next(c.now);
        EXPECT_EQ(alarm.item().time, c.chosen) << c.what;
        // item() can be read with nothing pending; its time is then 0, so both checks must agree.
        EXPECT_EQ(alarm.pending(), c.chosen != 0) << c.what;
    }
}

// Walks one alarm through the morning: an item stays chosen while its time lies ahead and gives
// way in the very minute it is reached.
TEST(AlarmChoice, KeepsTheHeldItemUntilItsTimeThenMovesOn) {
    accountant::Alarm alarm = alarm_for({item(kToday, 900, "Standup"), item(kToday, 930, "Review")});
    alarm.choose_next(800);
    EXPECT_EQ(alarm.item().time, 900);
    // 8:49 is still eleven minutes before 9:00, so the item has not begun to be due.
    alarm.choose_next(849);
    EXPECT_EQ(alarm.item().time, 900) << "choosing again before 9:00 must not skip it";
    alarm.choose_next(900);
    EXPECT_EQ(alarm.item().time, 930);
    EXPECT_EQ(alarm.item().text(), "Review");
    // 9:30 is the time of the last item, and an item at the current minute no longer counts as
    // later, so nothing is left.
    alarm.choose_next(930);
    EXPECT_FALSE(alarm.pending());
}

// The item that rang at 9:00 suppresses the 9:05 one, five minutes after it, but not the 9:15 one,
// fifteen minutes after it.
TEST(AlarmChoice, SameDescriptionNeedsMoreThanTenMinutesAfterTheOneThatRang) {
    accountant::Alarm alarm =
        alarm_for({item(kToday, 900, "Standup"), item(kToday, 905, "Standup"), item(kToday, 915, "Standup")});
    alarm.choose_next(800);
    EXPECT_EQ(alarm.item().time, 900);
    alarm.choose_next(900);
    EXPECT_EQ(alarm.item().time, 915) << "9:05 lies within ten minutes of 9:00";
}

// For an item at 14:30 the alarm is due from 14:20 up to and including 14:30. Silencing moves on
// to the next item at once, without a call of choose_next in between.
TEST(AlarmChoice, DueDuringTheTenMinutesBeforeAndSilencedByAKey) {
    accountant::Alarm alarm;
    EXPECT_FALSE(alarm.due(1000)) << "nothing held";
    alarm = alarm_for({item(kToday, 1430, "Dentist"), item(kToday, 1430, "Call"), item(kToday, 1500, "Bank")});
    alarm.choose_next(1000);
    struct Case { int now; bool due; };
    // Asking does not disturb the choice: the times run past 14:30 and back to 10:00, and the same
    // item is still held for the silencing below.
    for (const Case& c : {Case{1419, false}, Case{1420, true}, Case{1429, true}, Case{1430, true}, Case{1000, false}})
        EXPECT_EQ(alarm.due(c.now), c.due) << c.now;
    alarm.silence(1422);
    EXPECT_EQ(alarm.item().text(), "Call") << "another item of the same time has not rung yet";
    alarm.silence(1423);
    EXPECT_EQ(alarm.item().time, 1500) << "neither silenced item comes back";
    // At 14:24 both silenced items still lie ahead, so their time alone would not rule them out;
    // the alarm has to remember that they were silenced.
    alarm.choose_next(1424);
    EXPECT_EQ(alarm.item().text(), "Bank");
}

TEST(AlarmChoice, LearningTodayAnewDropsADeletedItem) {
    accountant::Alarm alarm = alarm_for({item(kToday, 900, "Standup"), item(kToday, 930, "Review")});
    alarm.choose_next(800);
    // Standup is held at this point. Learning the new list must replace the old one, or the choice
    // at the same time, 8:00, would find Standup again.
    alarm.learn_today(std::vector<Record>{item(kToday, 930, "Review")}, kToday);
    alarm.choose_next(800);
    EXPECT_EQ(alarm.item().text(), "Review");
}

// With another month loaded, today's items come from today's month as last
// seen and the perpetual table as it is now: an occurrence withdrawn in
// today's month stays silent, a perpetual item added since rings, and the
// month's own items are kept.
class AlarmOfToday : public BookData {};

TEST_F(AlarmOfToday, FollowsThePerpetualTableWhileAnotherMonthIsLoaded) {
    using accountant::kAppointment;
    // Daily appointments (obligations of earlier days would be carried over to today).
    const auto daily = [](std::string_view text, int time) {
        Record r = perpetual(0x200, text, time);
        // Replaces the flags as a whole, whatever perpetual() had set.
        r.flags = kAppointment;
        return r;
    };
    book.perpetuals.append(daily("Standup", 900));
    switch_to(1985, 3);
    // The marker repeats the date, text, time and flags of Standup's occurrence on the 15th.
    book.month.records().append(item(kToday, 900, "Standup", kAppointment, accountant::kWithdrawn));
    book.month.records().append(item(kToday, 1100, "Lunch", kAppointment));
    // Has to run while March is still loaded: this is where the alarm sees Lunch and the withdrawn
    // marker, which leave the month's table with the switch to April.
    book.alarm.follow_month(book.month, book.perpetuals, kToday);
    switch_to(1985, 4);
    // Added after March was left, so March's records hold no instance of it and the alarm can
    // learn of it only from the perpetual table.
    book.perpetuals.append(daily("Review", 1000));
    book.alarm.follow_month(book.month, book.perpetuals, kToday);
    struct Step {
        int now;
        int time;
        const char* text;
    };
    // At 8:00 the withdrawn Standup of 9:00 is passed over for Review at 10:00; at 10:30 March's
    // own Lunch follows; at 11:30 nothing is left.
    for (const Step step : {Step{800, 1000, "Review"}, Step{1030, 1100, "Lunch"}, Step{1130, 0, ""}}) {
        book.alarm.choose_next(step.now);
        EXPECT_EQ(book.alarm.item().time, step.time) << "at " << step.now;
        EXPECT_EQ(book.alarm.item().text(), step.text) << "at " << step.now;
    }
}

}  // namespace
}  // namespace kelm::test
