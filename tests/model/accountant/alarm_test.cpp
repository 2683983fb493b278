// The alarm's choice of the next item of the day to ring for.
#include <gtest/gtest.h>

#include "model/accountant/alarm.h"
#include "support/records.h"

namespace kelm::test {
namespace {

constexpr calendar::PackedDate march(int day) { return calendar::pack_date(1985, 3, day); }

TEST(AlarmChoice, TakesTheFirstLaterTimedItemInTableOrder) {
    struct Case {
        const char* what;
        int now;
        std::vector<Record> items;
        int chosen;
    };
    const std::vector<Case> cases = {
        {"no items", 1000, {}, 0},
        {"an item without a time never rings", 1000, {item(march(15), 0, "untimed")}, 0},
        {"a passed item is skipped", 1000, {item(march(15), 930, "past"), item(march(15), 1100, "later")}, 1100},
        {"an item at the current minute is skipped", 1000, {item(march(15), 1000, "now")}, 0},
        {"table order, not the earliest", 1000, {item(march(15), 1500, "b"), item(march(15), 1030, "a")}, 1500},
        {"completed items count too", 1000, {item(march(15), 1200, "done", 0, accountant::kCompleted)}, 1200},
    };
    for (const Case& c : cases) {
        accountant::Alarm alarm;
        alarm.choose_next(c.items, c.now);
        EXPECT_EQ(alarm.item().time, c.chosen) << c.what;
        EXPECT_EQ(alarm.pending(), c.chosen != 0) << c.what;
    }
}

TEST(AlarmChoice, SameDescriptionNeedsMoreThanTenMinutes) {
    accountant::Alarm alarm;
    const std::vector<Record> two = {item(march(15), 900, "Standup"), item(march(15), 905, "Standup")};
    alarm.choose_next(two, 800);
    EXPECT_EQ(alarm.item().time, 900);
    alarm.choose_next(two, 800);
    EXPECT_EQ(alarm.item().time, 900) << "9:05 lies within ten minutes of the held 9:00";
    const std::vector<Record> three = {item(march(15), 900, "Standup"), item(march(15), 905, "Standup"),
                                       item(march(15), 915, "Standup")};
    alarm.choose_next(three, 800);
    EXPECT_EQ(alarm.item().time, 915);
    EXPECT_EQ(alarm.item().text(), "Standup");
}

TEST(AlarmChoice, ADifferentDescriptionIsTakenAtAnyLaterTime) {
    accountant::Alarm alarm;
    const std::vector<Record> day = {item(march(15), 900, "Standup"),
                                     item(march(15), 901, "Review", accountant::kBusiness)};
    alarm.choose_next(day, 800);
    EXPECT_EQ(alarm.item().time, 900);
    alarm.choose_next(day, 800);
    EXPECT_EQ(alarm.item().time, 901);
    EXPECT_EQ(alarm.item().text(), "Review");
    EXPECT_EQ(alarm.item().flags, accountant::kBusiness) << "the whole item is copied";
    alarm.choose_next(std::vector<Record>{item(march(15), 845, "Earlier")}, 800);
    EXPECT_EQ(alarm.item().time, 901) << "every later choice needs a later time";
}

TEST(AlarmChoice, DueDuringTheTenMinutesBeforeAndSilencedByAKey) {
    accountant::Alarm alarm;
    EXPECT_FALSE(alarm.due(1000)) << "nothing held";
    alarm.choose_next(std::vector<Record>{item(march(15), 1430, "Dentist"), item(march(15), 1500, "Bank")}, 1000);
    struct Case { int now; bool due; };
    for (const Case& c : {Case{1419, false}, Case{1420, true}, Case{1429, true}, Case{1430, true}, Case{1000, false}})
        EXPECT_EQ(alarm.due(c.now), c.due) << c.now;
    alarm.silence(1422);
    alarm.choose_next(std::vector<Record>{item(march(15), 1430, "Dentist"), item(march(15), 1500, "Bank")}, 1422);
    EXPECT_EQ(alarm.item().time, 1500) << "the silenced item does not come back";
}

}  // namespace
}  // namespace kelm::test
