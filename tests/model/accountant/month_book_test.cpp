// SPDX-License-Identifier: MIT
// The month book: month files, compaction, sorting, and taking a day out and back.
#include <gtest/gtest.h>

#include <algorithm>

#include "book_fixture.h"

namespace kelm::test {
namespace {

using accountant::kActive;
using accountant::kAppointment;
using accountant::kCompleted;
using accountant::kPerpetual;
using accountant::kWithdrawn;

// Packs a day of March 1985, the month that most of these tests load.
constexpr calendar::PackedDate march(int day) { return calendar::pack_date(1985, 3, day); }

// Reduces records to their texts in table order, so that one comparison checks which records are
// there, how often and in what order. The texts are copied into strings because the records are
// often temporaries.
std::vector<std::string> texts(const std::vector<Record>& records) {
    std::vector<std::string> out;
    for (const Record& r : records) out.emplace_back(r.text());
    return out;
}

// The name is eleven characters without a dot: eight for the name, padded with spaces, then three
// for the extension. On disk the same month is MAR85.MON, as the tests below write it.
TEST(MonthFileName, ThreeLettersTwoDigitsAndMon) {
    struct Case { int year, month; std::string name; };
    // Only the last two digits of the year are kept, so 2000 must give 00 with its leading zero.
    for (const Case& c : {Case{1985, 3, "MAR85   MON"}, Case{2000, 1, "JAN00   MON"}, Case{2099, 12, "DEC99   MON"},
                          Case{1983, 9, "SEP83   MON"}})
        EXPECT_EQ(accountant::MonthBook::file_name(c.year, c.month), c.name) << c.year << "/" << c.month;
}

class MonthBookTest : public BookData {
protected:
    // Loads March afresh from the bytes (February is loaded in between).
    void load_march(const std::vector<std::uint8_t>& bytes) {
        // Leaving March first is needed twice over: switching to a month already loaded would not
        // read the new bytes, and leaving it after the write would save the old records over them.
        switch_to(1985, 2);
        folder.write_file("MAR85.MON", bytes);
        switch_to(1985, 3);
    }
    // A reference to the book's own table, so appending or clearing through it changes the loaded
    // month directly.
    accountant::MonthBook::Table& month_records() { return book.month.records(); }
};

// The size is 300 records and one closing record of 42 bytes each, plus one last byte: 301 * 42 +
// 1 = 12643.
TEST_F(MonthBookTest, FullMonthIsWrittenAs12643BytesAndReadsBackUnchanged) {
    std::vector<Record> records;
    // Varies day, time, flags and status from record to record, so that a field lost or shifted
    // shows up. No record is an instance, because saving would drop it and the bytes could not
    // match.
    for (int i = 0; i < 300; ++i)
        records.push_back(item(march(i % 31 + 1), i % 2400, "item " + std::to_string(i),
                               static_cast<std::uint8_t>(i % 8), i % 3 == 0 ? kCompleted : kActive));
    const std::vector<std::uint8_t> image = file_image(records);
    ASSERT_EQ(image.size(), 12643u);
    folder.write_file("MAR85.MON", image);

    switch_to(1985, 3);
    EXPECT_EQ(month_records().count(), 300);
    EXPECT_EQ(records_of(month_records()), records);
    book.month.save(storage);
    EXPECT_EQ(folder.read_file("MAR85.MON"), image);
}

// A month file may be too long, cut short, empty or nonsense. Loading must stop at the table's 300
// records and at the end of the bytes.
TEST_F(MonthBookTest, DamagedFilesAreCutAndReadWithoutOverrun) {
    const Record good = item(march(3), 900, "kept");
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        int count;
    };
    std::vector<std::uint8_t> long_file;
    for (int i = 0; i < 400; ++i) {
        auto one = file_image({good});
        // Takes only the record's own bytes from each image, leaving out the closing record and
        // last byte, so that nothing in the file says where to stop.
        long_file.insert(long_file.end(), one.begin(), one.begin() + accountant::kRecordSize);
    }
    std::vector<std::uint8_t> truncated = file_image({good, good});
    truncated.resize(accountant::kRecordSize + 5);  // the second record stops after its time
    // A fixed pattern instead of random numbers, so a failure repeats. As 37 is odd, any 256 bytes
    // in a row hold each byte value once.
    std::vector<std::uint8_t> garbage(5000);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // The table's capacity cuts 400 records to 300. A record that is only partly there still
    // counts, which makes the truncated file two records.
    for (const Case& c : {Case{"no end marker, 400 records", long_file, 300},
                          Case{"cut inside a record", truncated, 2},
                          Case{"empty file", {}, 0}}) {
        SCOPED_TRACE(c.name);
        load_march(c.bytes);
        EXPECT_EQ(month_records().count(), c.count);
    }
    // Random bytes: whatever is read, the file written back is well formed and holds no instances.
    load_march(garbage);
    book.month.save(storage);
    const std::vector<std::uint8_t> written = folder.read_file("MAR85.MON");
    const std::vector<Record> back = records_of(written);
    // A well formed file is its records, one closing record and one byte, so the length must
    // follow from the number of records read back.
    EXPECT_EQ(written.size(), (back.size() + 1) * accountant::kRecordSize + 1);
    for (const Record& r : back) EXPECT_NE(r.status, kPerpetual);
}

TEST_F(MonthBookTest, SwitchingToTheLoadedMonthReadsNothingAndWritesNothing) {
    folder.write_file("MAR85.MON", file_image({item(march(1), 900, "first")}));
    switch_to(1985, 3);
    // Changes the file behind the book's back. Reading it again would bring this text into the
    // table, and saving would put the old text back on disk; the two checks below rule out one
    // each.
    folder.write_file("MAR85.MON", file_image({item(march(2), 900, "changed on disk")}));
    switch_to(1985, 3);
    EXPECT_EQ(texts(records_of(month_records())), std::vector<std::string>{"first"});
    EXPECT_EQ(texts(records_of(folder.read_file("MAR85.MON"))), std::vector<std::string>{"changed on disk"});
}

// Instances are made anew from the perpetual table at each switch, so saving them with the month
// would double them on its next load.
TEST_F(MonthBookTest, SwitchingSavesTheOldMonthWithoutInstances) {
    folder.write_file("MAR85.MON", file_image({item(march(1), 900, "own")}));
    switch_to(1985, 3);
    month_records().append(item(march(2), 0, "instance", 0, kPerpetual));
    month_records().append(item(march(3), 0, "new"));
    switch_to(1985, 4);
    EXPECT_EQ(texts(records_of(folder.read_file("MAR85.MON"))), (std::vector<std::string>{"own", "new"}));
    EXPECT_EQ(month_records().count(), 0);
    // The key is the year times 16 plus the month, here 31764. Months stay below 16, so no two
    // months share a key.
    EXPECT_EQ(book.month.loaded_key(), 1985 * 16 + 4);
    EXPECT_TRUE(book.month.holds(1985, 4));
}

// Compacting drops the instance "p" and closes the gap. Sorting goes by date and then time, and
// must be stable: "a" and "d" are both on the 5th at 9:00 and keep their order.
TEST_F(MonthBookTest, CompactAndSortKeepTheOrderOfEqualRecords) {
    switch_to(1985, 3);
    auto& b = month_records();
    for (const Record& r : {item(march(5), 900, "a"), item(march(2), 900, "p", 0, kPerpetual), item(march(2), 1000, "b"),
                            item(march(2), 900, "c"), item(march(5), 900, "d"), item(march(1), 0, "e")})
        b.append(r);
    book.month.compact();
    EXPECT_EQ(texts(records_of(b)), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    book.month.sort_by_date_and_time();
    EXPECT_EQ(texts(records_of(b)), (std::vector<std::string>{"e", "c", "b", "a", "d"}));
}

// Which records the day list of the viewed day shows: its own active, perpetual and
// completed items, and up to today the month's unfinished obligations of earlier days.
TEST_F(MonthBookTest, TakingOutADayCarriesOverUnfinishedObligations) {
    // One record for each reason to be shown or left out when the 10th is viewed. The texts are
    // all different, because the checks below tell the records apart by text.
    const std::vector<Record> month = {
        item(march(10), 900, "own"),
        item(march(2), 800, "earlier obligation"),
        item(march(12), 900, "later obligation"),
        item(march(10), 1000, "own completed", 0, kCompleted),
        item(march(3), 800, "earlier appointment", kAppointment),
        item(march(4), 800, "earlier completed", 0, kCompleted),
        item(march(10), 1100, "own withdrawn", 0, kWithdrawn),
        item(march(5), 800, "earlier instance", 0, kPerpetual),
        item(calendar::pack_date(1985, 2, 20), 800, "other month"),
    };
    struct Case {
        int viewed_day, today;
        std::vector<std::string> taken;
    };
    const std::vector<std::string> own = {"own", "own completed"};
    // Viewing the 10th when today is the 15th or the 10th brings in open items of earlier days, an
    // instance among them. When today is the 9th the viewed day lies in the future and shows only
    // its own.
    for (const Case& c : {Case{10, 15, {"own", "earlier obligation", "own completed", "earlier instance"}},
                          Case{10, 10, {"own", "earlier obligation", "own completed", "earlier instance"}},
                          Case{10, 9, own}}) {
        SCOPED_TRACE(c.viewed_day * 100 + c.today);
        switch_to(1985, 3);
        // The switch keeps a month that is already loaded, so the records of the case before must
        // be cleared by hand.
        month_records().clear();
        for (const Record& r : month) month_records().append(r);
        book.month.take_out_day(march(c.viewed_day), march(c.today), notices);
        // The day is taken out in the month's table order; sorting it is a separate step,
        // sort_day.
        EXPECT_EQ(texts(records_of(book.month.day())), c.taken);
        // The predicate and the move must agree on each record, or a day could show something it
        // does not take out.
        for (const Record& r : month) EXPECT_EQ(accountant::shown_on_day(r, march(c.viewed_day), march(c.today)),
                                                std::count(c.taken.begin(), c.taken.end(), r.text()) == 1)
            << r.text();
        // The rest keeps its order; returning appends the day at the end.
        std::vector<std::string> rest;
        for (const Record& r : month)
            if (std::find(c.taken.begin(), c.taken.end(), std::string(r.text())) == c.taken.end())
                rest.emplace_back(r.text());
        EXPECT_EQ(texts(records_of(month_records())), rest);
        book.month.put_back_day();
        rest.insert(rest.end(), c.taken.begin(), c.taken.end());
        EXPECT_EQ(texts(records_of(month_records())), rest);
        EXPECT_FALSE(book.month.day_is_out());
    }
}

// Taking a day out moves its records, it does not copy them. A second return must find nothing to
// move, or the items would be doubled.
TEST_F(MonthBookTest, PutBackReturnsTheDayOnlyOnce) {
    switch_to(1985, 3);
    month_records().append(item(march(15), 900, "today"));
    book.month.take_out_day(march(15), march(15), notices);
    EXPECT_EQ(month_records().count(), 0);
    EXPECT_EQ(book.month.total(), 1) << "the day's items count while they are out";
    book.month.put_back_day();
    book.month.put_back_day();
    EXPECT_EQ(month_records().count(), 1);
}

// A day of more items than the day table holds: one notice that counts the
// items left in the month, and nothing lost.
TEST_F(MonthBookTest, AFullDayLeavesTheRestInTheMonth) {
    switch_to(1985, 3);
    for (int i = 0; i < 52; ++i) month_records().append(item(march(15), 900, "same"));
    // An appointment of an earlier day is not carried over, so this record has no claim to a place
    // in the day table.
    month_records().append(item(march(2), 900, "other day", kAppointment));
    book.month.take_out_day(march(15), march(15), notices);
    EXPECT_EQ(book.month.day().count(), 50);
    // The two items that found no room and the other day's appointment. Returning the 50 then
    // gives 53 again.
    EXPECT_EQ(month_records().count(), 3);
    EXPECT_EQ(notices.day_full, 1);
    EXPECT_EQ(notices.day_left_out, 2);
    book.month.put_back_day();
    EXPECT_EQ(month_records().count(), 53);
}

// The look at a day that only reads finds what the day list shows, in its
// order and cut at its capacity, and leaves the month byte for byte alone;
// while the day is out, it still finds the day.
TEST_F(MonthBookTest, TheDayQueryShowsTheDayListAndChangesNothing) {
    switch_to(1985, 3);
    month_records().append(item(march(15), 1400, "afternoon"));
    month_records().append(item(march(2), 900, "carried"));
    month_records().append(item(march(20), 800, "later"));
    month_records().append(item(march(15), 900, "morning"));
    // With the three other items shown on the 15th this makes 53, three more than a day holds.
    for (int i = 0; i < 50; ++i) month_records().append(item(march(15), 1200, "noon"));
    const std::vector<std::uint8_t> before = month_records().file_bytes();

    const accountant::MonthBook::DayTable query = book.month.items_of_day(march(15), march(15));
    EXPECT_EQ(month_records().file_bytes(), before);
    EXPECT_EQ(notices.day_full, 0);
    ASSERT_EQ(query.count(), 50);
    // "carried" and "morning" are both at 9:00; the 2nd comes before the 15th.
    EXPECT_EQ(texts(records_of(query)).front(), "carried") << "by time, then date";
    EXPECT_EQ(texts(records_of(query))[1], "morning");
    // The cut comes before the sort: the first 50 matching records in table order are kept, and
    // "afternoon" is the first of them. Sorting first would have put it last and cut it off.
    EXPECT_EQ(texts(records_of(query)).back(), "afternoon");

    book.month.take_out_day(march(15), march(15), notices);
    book.month.sort_day();
    EXPECT_EQ(texts(records_of(book.month.day())), texts(records_of(query)));
    // The day's records are no longer in the month's table here, so the query has to read them
    // from the day table.
    EXPECT_EQ(texts(records_of(book.month.items_of_day(march(15), march(15)))), texts(records_of(query)));
    book.month.put_back_day();
}

// Completing, changing and deleting items of the day table, and the markers
// they leave so that a perpetual occurrence does not come back.
TEST_F(MonthBookTest, DayItemsLeaveMarkersForTheirOccurrences) {
    const Record instance = perpetual(0x60C, "rent");  // monthly on the 12th
    struct Case {
        const char* what;
        Record item;
        char action;  // c complete, x delete, e change the time
        std::vector<std::uint8_t> statuses;  // of the month after the day is back, in order
    };
    // Dated three days before the viewed 15th, so it reaches the day table as an item carried
    // over.
    Record carried = instance;
    carried.date = march(12);
    const Record ordinary = item(march(12), 900, "ordinary");
    const Record own = item(march(15), 900, "own");
    // Markers go into the month at once, while the item itself returns at the end with
    // put_back_day, so a marker's status comes first. Completing moves a carried-over item to the
    // viewed day and leaves a withdrawn marker; an item already on that day needs none.
    const std::vector<Case> cases = {
        {"completing a carried-over instance", carried, 'c', {accountant::kWithdrawn, kCompleted}},
        {"completing a carried-over obligation", ordinary, 'c', {kWithdrawn, kCompleted}},
        {"completing the day's own item", own, 'c', {kCompleted}},
        {"deleting an instance", carried, 'x', {kWithdrawn}},
        {"deleting an ordinary item", ordinary, 'x', {}},
        {"changing an instance", carried, 'e', {accountant::kReplaced, kActive}},
        {"changing an ordinary item", ordinary, 'e', {kActive}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switch_to(1985, 3);
        month_records().clear();
        month_records().append(c.item);
        book.month.take_out_day(march(15), march(15), notices);
        ASSERT_EQ(book.month.day().count(), 1);
        // A reference into the day table, so completing or changing the item acts on the record
        // that put_back_day returns.
        Record& it = book.month.day()[0];
        if (c.action == 'c') book.month.complete(it, march(15), notices);
        if (c.action == 'x') book.month.remove_from_day(0);
        if (c.action == 'e') {
            // The copy keeps the item as it was, since record_change needs the old state beside
            // the new one. Whether a change is possible is asked before the edit, while there is
            // still nothing to undo.
            const Record before = it;
            ASSERT_TRUE(book.month.can_change(before));
            it.time = 1000;
            book.month.record_change(it, before);
        }
        book.month.put_back_day();
        std::vector<std::uint8_t> statuses;
        for (const Record& r : records_of(month_records())) statuses.push_back(r.status);
        EXPECT_EQ(statuses, c.statuses);
        if (c.action == 'c') {
            EXPECT_EQ(records_of(month_records()).back().date, march(15)) << "completed on the viewed day";
        }
    }
    EXPECT_EQ(notices.month_full, 0);
}

// Without room for its marker a carried-over instance stays open (its
// occurrence would come back otherwise) and cannot be changed; an ordinary
// obligation is completed all the same.
TEST_F(MonthBookTest, AFullMonthRefusesOnlyWhatNeedsAMarker) {
    switch_to(1985, 3);
    // With the two records below this fills the month's 300 places. Appointments on the 1st to the
    // 10th are not carried over to the 15th, so the day table receives only those two.
    for (int i = 0; i < 298; ++i) month_records().append(item(march(1 + i % 10), 100 + i, "filler", kAppointment));
    Record carried = perpetual(0x60C, "rent");
    carried.date = march(12);
    month_records().append(carried);
    month_records().append(item(march(13), 900, "ordinary"));
    book.month.take_out_day(march(15), march(15), notices);
    ASSERT_EQ(book.month.day().count(), 2);
    // Only 298 records are in the month's table now, yet it counts as full: the two that are out
    // keep their places, so putting them back cannot fail for lack of room.
    ASSERT_TRUE(book.month.full());
    // Tells the two apart by status, so the test does not depend on their order in the day table.
    Record& instance = book.month.day()[0].status == kPerpetual ? book.month.day()[0] : book.month.day()[1];
    Record& ordinary = &instance == &book.month.day()[0] ? book.month.day()[1] : book.month.day()[0];
    EXPECT_FALSE(book.month.can_change(instance));
    EXPECT_TRUE(book.month.can_change(ordinary));
    book.month.complete(instance, march(15), notices);
    // A refused completion must leave the item wholly untouched, with its date still the 12th and
    // not moved to the viewed day.
    EXPECT_EQ(instance.status, kPerpetual);
    EXPECT_EQ(instance.date, march(12));
    book.month.complete(ordinary, march(15), notices);
    EXPECT_EQ(ordinary.status, kCompleted);
    EXPECT_EQ(notices.month_full, 2) << "each refused marker is told of";
    book.month.put_back_day();
    // The 298 fillers and the two day items: no marker was added and no record lost.
    EXPECT_EQ(month_records().count(), 300);
}

}  // namespace
}  // namespace kelm::test
