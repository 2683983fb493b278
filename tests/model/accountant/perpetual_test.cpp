// SPDX-License-Identifier: MIT
// Perpetual items: the perpetual file and the expansion into the loaded month.
#include <gtest/gtest.h>

#include "book_fixture.h"

namespace kelm::test {
namespace {

using accountant::kCompleted;
using accountant::kPerpetual;
using accountant::kReplaced;
using accountant::kWithdrawn;

// A perpetual record starting on the given date.
Record starting(int code, calendar::PackedDate start, std::string_view text = "recurring", int time = 900) {
    // The start is a lower bound: a daily record starting on 10 March gives nothing for the 1st to
    // the 9th.
    return perpetual(code, text, time, start);
}

// The packed year counts from 1983, so this is 0x21, with a year field of zero. The tests use it
// where the start must not hold back an occurrence.
constexpr calendar::PackedDate kLongAgo = calendar::pack_date(1983, 1, 1);

class Expansion : public BookData {
protected:
    // The days of the instances in the month, in month-book order.
    std::vector<int> days_in(int year, int month) {
        switch_to(year, month);
        std::vector<int> days;
        for (const Record& r : records_of(book.month.records())) {
            // Only day numbers are returned, so an instance dated in the wrong month or year could
            // pass the caller's comparison if it were not caught here.
            EXPECT_EQ(calendar::month_of(r.date), month);
            EXPECT_EQ(calendar::year_of(r.date), year);
            days.push_back(calendar::day_of(r.date));
        }
        return days;
    }
};

TEST_F(Expansion, EachTypeFallsOnItsDates) {
    struct Case {
        std::string name;
        // The bits from 0x200 upward give the type and the low nine bits the day: 0x60F is type 3,
        // monthly, with day 15.
        int code;
        calendar::PackedDate start;
        int year, month;
        std::vector<int> days;
    };
    std::vector<int> all_march;
    for (int d = 31; d >= 1; --d) all_march.push_back(d);
    // A daily item's instances stand from the last day back to the first. Dropping the final nine
    // entries leaves the 31st down to the 10th.
    const std::vector<int> from_10th(all_march.begin(), all_march.end() - 9);
    // Quarter days give 31 numbers to each month of the quarter, whatever its length. So 32 is the
    // 1st of the second month, 60 is its 29th (60 - 31) and 92 is the 30th of the third (92 - 62).
    // A number that lands on a day the month lacks gives no instance; it is not moved to a
    // neighbouring day.
    const std::vector<Case> cases = {
        {"daily, last day first", 0x200, kLongAgo, 1985, 3, all_march},
        {"daily from the 10th", 0x200, calendar::pack_date(1985, 3, 10), 1985, 3, from_10th},
        {"Monday, five of them", 0x402, kLongAgo, 1985, 4, {1, 8, 15, 22, 29}},
        {"Saturday in January 1983", 0x407, kLongAgo, 1983, 1, {1, 8, 15, 22, 29}},
        {"Sunday in December 2099", 0x401, kLongAgo, 2099, 12, {6, 13, 20, 27}},
        {"Wednesday in February 1984", 0x404, kLongAgo, 1984, 2, {1, 8, 15, 22, 29}},
        {"monthly 15th", 0x60F, kLongAgo, 1985, 6, {15}},
        {"monthly 31st in a 30-day month", 0x61F, kLongAgo, 1985, 4, {}},
        {"monthly 30th in February", 0x61E, kLongAgo, 1988, 2, {}},
        {"quarter day 31 in October", 0x81F, kLongAgo, 1985, 10, {31}},
        {"quarter day 31 not in November", 0x81F, kLongAgo, 1985, 11, {}},
        {"quarter day 32 in May", 0x820, kLongAgo, 1985, 5, {1}},
        {"quarter day 92 in September", 0x85C, kLongAgo, 1985, 9, {30}},
        {"quarter day 60 in a leap February", 0x83C, kLongAgo, 1984, 2, {29}},
        {"quarter day 60 in a common February", 0x83C, kLongAgo, 1985, 2, {}},
        {"quarter day 62 is a 31st that November lacks", 0x83E, kLongAgo, 1985, 11, {}},
        {"annual 12/25 in December", 0xA00 | (12 << 5) | 25, kLongAgo, 1985, 12, {25}},
        {"annual 12/25 not in November", 0xA00 | (12 << 5) | 25, kLongAgo, 1985, 11, {}},
        {"annual 02/29 in a common year", 0xA00 | (2 << 5) | 29, kLongAgo, 1985, 2, {}},
        {"annual 02/29 in a leap year", 0xA00 | (2 << 5) | 29, kLongAgo, 1988, 2, {29}},
        {"start in a later month", 0x200, calendar::pack_date(1985, 4, 1), 1985, 3, {}},
        {"weekday 0 is not a day", 0x400, kLongAgo, 1985, 3, {}},
        {"unknown type", 0xC05, kLongAgo, 1985, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one book, so the previous item has to go first. The first two cases use
        // the same month, so loading it again must also expand it again.
        book.perpetuals.clear();
        book.perpetuals.append(starting(c.code, c.start));
        EXPECT_EQ(days_in(c.year, c.month), c.days);
    }
}

TEST_F(Expansion, InstancesCopyTheRecordAndNeverReachTheFile) {
    Record p = starting(0x60F, kLongAgo, "rent", 1200);
    // Flags and amount are set so that the comparison below would show a field lost in the copy.
    p.flags = accountant::kBusiness;
    calendar::parse_amount("450.00", p.amount);
    book.perpetuals.append(p);
    switch_to(1985, 3);
    switch_to(1985, 3);  // loading the same month again leaves one instance
    ASSERT_EQ(book.month.records().count(), 1);
    Record expected = p;
    // In the perpetual record the date field holds the recurrence code 0x60F. The instance has a
    // real date there and keeps the other fields, the start included.
    expected.date = calendar::pack_date(1985, 3, 15);
    EXPECT_EQ(book.month.records()[0], expected);
    book.month.save(storage);
    // Saving leaves generated instances out, so the file has no records although the month in
    // memory has one.
    EXPECT_TRUE(records_of(folder.read_file("MAR85.MON")).empty());
}

// A completed, withdrawn or replaced record of the same occurrence keeps a fresh
// instance from being generated; the same description at another time does not.
TEST_F(Expansion, MarkedOccurrencesDoNotComeBack) {
    const calendar::PackedDate d = calendar::pack_date(1985, 3, 15);
    for (int status : {kCompleted, kWithdrawn, kReplaced}) {
        SCOPED_TRACE(status);
        // Leaving a month saves it. March must therefore be left before its file is written by
        // hand, or the second and third passes would overwrite the prepared file.
        switch_to(1985, 2);
        Record marked = item(d, 900, "rent", 0, static_cast<std::uint8_t>(status));
        marked.start = kLongAgo;  // copied from the perpetual item, like every instance's
        folder.write_file("MAR85.MON", file_image({marked, item(d, 1000, "rent other time")}));
        book.perpetuals.clear();
        book.perpetuals.append(starting(0x60F, kLongAgo, "rent", 900));
        book.perpetuals.append(starting(0x60F, kLongAgo, "rent", 1000));
        switch_to(1985, 3);
        const auto records = records_of(book.month.records());
        // Two records come from the file and one is generated. The marked record holds back the
        // rent at 900. The rent at 1000 still appears, because the file's record at that time has
        // another description: time and text must both agree.
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[2].time, 1000);
        EXPECT_EQ(records[2].status, kPerpetual);
    }
}

// What the user did to an occurrence on the day list holds after the month is
// left and loaded again: nothing comes back and nothing is hidden.
TEST_F(Expansion, DoneOccurrencesStayDoneAfterTheMonthIsLoadedAgain) {
    using Month = accountant::MonthBook;
    const auto march = [](int day) { return calendar::pack_date(1985, 3, day); };
    struct Case {
        const char* what;
        Record perpetual_item;
        // A plain function pointer takes only lambdas without captures, so the actions call
        // pack_date themselves and cannot use march. A failed ASSERT in an action leaves that
        // action only, not the test.
        void (*act)(Month&, CountedNotices&);
        std::vector<std::pair<int, std::uint8_t>> day_after;  // (day, status) of the 15th's list, by time and date
    };
    const Record monthly = starting(0x60F, kLongAgo, "rent");  // the 15th
    const Record daily = starting(0x200, march(13), "pills");
    const std::vector<Case> cases = {
        {"complete, then delete", monthly,
         [](Month& m, CountedNotices& n) {
             m.complete(m.day()[0], calendar::pack_date(1985, 3, 15), n);
             m.remove_from_day(0);
         },
         {}},
        {"complete, then change the time", monthly,
         [](Month& m, CountedNotices& n) {
             m.complete(m.day()[0], calendar::pack_date(1985, 3, 15), n);
             // The list entry is edited in place, so its old state has to be copied first;
             // record_change needs both the new and the old record.
             const Record before = m.day()[0];
             ASSERT_TRUE(m.can_change(before));
             m.day()[0].time = 1000;
             m.record_change(m.day()[0], before);
         },
         {{15, kCompleted}}},
        {"complete the carried-over occurrence of the 13th", daily,
         [](Month& m, CountedNotices& n) {
             // The item starts on the 13th, so the 15th's list shows the 13th, 14th and 15th, all
             // at 900, and sorting by time and then date puts the 13th at index 0. Completing it
             // on the 15th gives a completed record dated the 15th, which is why that day appears
             // twice in the expected list.
             m.sort_day();
             ASSERT_EQ(m.day()[0].date, calendar::pack_date(1985, 3, 13));
             m.complete(m.day()[0], calendar::pack_date(1985, 3, 15), n);
         },
         {{14, kPerpetual}, {15, kCompleted}, {15, kPerpetual}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        book.perpetuals.clear();
        book.perpetuals.append(c.perpetual_item);
        switch_to(1985, 2);
        folder.write_file("MAR85.MON", file_image({}));
        switch_to(1985, 3);
        book.month.take_out_day(march(15), march(15), notices);
        c.act(book.month, notices);
        book.month.put_back_day();
        switch_to(1985, 2);
        switch_to(1985, 3);
        book.month.take_out_day(march(15), march(15), notices);
        book.month.sort_day();
        std::vector<std::pair<int, std::uint8_t>> shown;
        for (const Record& r : records_of(book.month.day())) shown.emplace_back(calendar::day_of(r.date), r.status);
        EXPECT_EQ(shown, c.day_after);
        book.month.put_back_day();
    }
    EXPECT_EQ(notices.month_full, 0);
}

TEST_F(Expansion, PerpetualFileRoundTripsAndDamageIsCut) {
    std::vector<Record> items;
    for (int i = 0; i < 3; ++i) items.push_back(starting(0x600 + i + 1, kLongAgo, "p" + std::to_string(i)));
    folder.write_file("PERPETS.MRT", file_image(items));
    book.perpetuals.load(storage);
    EXPECT_EQ(records_of(book.perpetuals), items);
    book.perpetuals.save(storage);
    EXPECT_EQ(folder.read_file("PERPETS.MRT"), file_image(items));

    // 60 records without an end marker, with a garbage status: 50 are kept, all perpetual.
    std::vector<Record> many(60, starting(0x200, kLongAgo));
    many[3].status = 0;
    std::vector<std::uint8_t> image = file_image(many);
    image.resize(60 * accountant::kRecordSize);
    folder.write_file("PERPETS.MRT", image);
    book.perpetuals.load(storage);
    EXPECT_EQ(book.perpetuals.count(), 50);
    for (const Record& r : records_of(book.perpetuals)) EXPECT_EQ(r.status, kPerpetual);
    book.perpetuals.save(storage);
    // The 50 kept items are followed by one more record's length and a single byte: 51 * 42 + 1 =
    // 2143.
    EXPECT_EQ(folder.read_file("PERPETS.MRT").size(), 51u * accountant::kRecordSize + 1);
}

}  // namespace
}  // namespace kelm::test

namespace kelm::test {
namespace {

TEST_F(Expansion, FullBookComplainsOnlyAboutInstancesThatWouldBeAdded) {
    std::vector<Record> month(300, item(calendar::pack_date(1985, 3, 1), 800, "filler"));
    folder.write_file("MAR85.MON", file_image(month));
    Record daily = starting(0x200, calendar::pack_date(1985, 3, 27));
    folder.write_file("PERPETS.MRT", file_image({daily}));
    book.perpetuals.load(storage);
    switch_to(1985, 3);
    EXPECT_EQ(notices.month_full, 1) << "one notice for the expansion";
    // The count takes in only days on which the item would recur: 27 to 31 is five, and the days
    // before its start are not among them.
    EXPECT_EQ(notices.left_out, 5) << "the 27th to the 31st";
    EXPECT_EQ(book.month.records().count(), 300);
}

TEST(RecordLayout, ControlBytesOfADamagedDescriptionShowAsBlanks) {
    std::array<std::uint8_t, accountant::kRecordSize> bytes{};
    bytes[0] = 0x6F;
    bytes[1] = 0x04;
    // The literal is split because a hex escape takes in as many hex digits as follow, and C is
    // one; unsplit, it would read as 0x8C.
    const char text[] = "A\rB\x08" "C";
    std::copy(text, text + 5, bytes.begin() + 11);
    EXPECT_EQ(Record::from_bytes(bytes).text(), "A B C");
}

}  // namespace
}  // namespace kelm::test
