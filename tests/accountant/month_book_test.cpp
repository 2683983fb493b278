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

// The day is not checked against the month's length, so callers keep it within 1 to 31. pack_date
// has to stay constexpr for this helper to compile.
constexpr calendar::PackedDate march(int day) { return calendar::pack_date(1985, 3, day); }

// Reduces records to their descriptions, so an expectation compares which records are there and in
// what order. Dates, times, flags and status are not compared; a test that cares about those has
// to compare the records themselves.
std::vector<std::string> texts(const std::vector<Record>& records) {
    std::vector<std::string> out;
    for (const Record& r : records) out.emplace_back(r.text());
    return out;
}

TEST(MonthFileName, ThreeLettersTwoDigitsAndMon) {
    // The name fills eight columns, padded with spaces, and the three-letter extension follows
    // without a dot: MAR85, three spaces, MON makes 11 characters. The year keeps only its last
    // two digits, so 2000 gives 00 and 2099 gives 99. On disk the tests spell the same file
    // MAR85.MON.
    struct Case { int year, month; std::string name; };
    for (const Case& c : {Case{1985, 3, "MAR85   MON"}, Case{2000, 1, "JAN00   MON"}, Case{2099, 12, "DEC99   MON"},
                          Case{1983, 9, "SEP83   MON"}})
        EXPECT_EQ(accountant::Accountant::month_file_name(c.year, c.month), c.name) << c.year << "/" << c.month;
}

// The base class has already set the viewed date to 15 March 1985, but a test sees March's records
// only after it calls switch_loaded_month, which loads the month of the viewed date.
class MonthBook : public BookTest {
protected:
    // Loads March afresh from the bytes (February is loaded in between).
    void load_march(const std::vector<std::uint8_t>& bytes) {
        // February has to come in between because switching to the month already loaded reads
        // nothing. A second load of March would otherwise keep the records of the previous case.
        view(1985, 2, 15);
        book().switch_loaded_month();
        // The bytes are written only after March has been left: leaving a month saves its book,
        // which would overwrite a file put there earlier.
        s.write_file("MAR85.MON", bytes);
        view(1985, 3, 15);
        book().switch_loaded_month();
    }
};

// The size is 300 records and one end marker of 42 bytes each, plus one more byte: 301 * 42 + 1 =
// 12643.
TEST_F(MonthBook, FullMonthIsWrittenAs12643BytesAndReadsBackUnchanged) {
    std::vector<Record> records;
    // The records cover each day from 1 to 31 and each combination of the low three flag bits. The
    // times run from 0 to 299, so values such as 75 that are no clock time must also come back
    // unchanged. No record is a perpetual instance, since saving drops those and the image could
    // not match.
    for (int i = 0; i < 300; ++i)
        records.push_back(item(march(i % 31 + 1), i % 2400, "item " + std::to_string(i),
                               static_cast<std::uint8_t>(i % 8), i % 3 == 0 ? kCompleted : kActive));
    const std::vector<std::uint8_t> image = file_image(records);
    ASSERT_EQ(image.size(), 12643u);
    s.write_file("MAR85.MON", image);

    book().switch_loaded_month();
    EXPECT_EQ(book().month_book().count(), 300);
    EXPECT_EQ(records_of(book().month_book()), records);
    book().save_month_book();
    EXPECT_EQ(s.read_file("MAR85.MON"), image);
}

TEST_F(MonthBook, DamagedFilesAreCutAndReadWithoutOverrun) {
    const Record good = item(march(3), 900, "kept");
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        int count;
    };
    // Each one-record image is 85 bytes: record, end marker, last byte. Copying only its first 42
    // bytes leaves the marker out, so the 400 records run on to the end of the file and the reader
    // has to stop at 300 by itself.
    std::vector<std::uint8_t> long_file;
    for (int i = 0; i < 400; ++i) {
        auto one = file_image({good});
        long_file.insert(long_file.end(), one.begin(), one.begin() + accountant::kRecordSize);
    }
    std::vector<std::uint8_t> truncated = file_image({good, good});
    // 42 + 5 = 47 bytes remain. The second record keeps its date, flags and time and loses
    // everything after them, yet it still counts, so 2 is expected.
    truncated.resize(accountant::kRecordSize + 5);  // the second record stops after its time
    std::vector<std::uint8_t> garbage(5000);
    // The bytes follow a fixed formula, so a failure repeats on the next run. 5000 bytes hold 119
    // whole records and two bytes over.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (const Case& c : {Case{"no end marker, 400 records", long_file, 300},
                          Case{"cut inside a record", truncated, 2},
                          Case{"empty file", {}, 0}}) {
        SCOPED_TRACE(c.name);
        load_march(c.bytes);
        EXPECT_EQ(book().month_book().count(), c.count);
    }
    // Random bytes: whatever is read, the file written back is well formed and holds no instances.
    load_march(garbage);
    book().save_month_book();
    const std::vector<std::uint8_t> written = s.read_file("MAR85.MON");
    const std::vector<Record> back = records_of(written);
    // records_of stops at the first end marker. Equal sizes therefore show that this marker stands
    // right behind the last record and that only the one closing byte follows it.
    EXPECT_EQ(written.size(), (back.size() + 1) * accountant::kRecordSize + 1);
    for (const Record& r : back) EXPECT_NE(r.status, kPerpetual);
}

TEST_F(MonthBook, SwitchingToTheLoadedMonthReadsNothingAndWritesNothing) {
    s.write_file("MAR85.MON", file_image({item(march(1), 900, "first")}));
    book().switch_loaded_month();
    // The file is changed behind the book's back. A reload would bring the new text into memory,
    // and a save would put "first" back on disk; the two checks below catch one each.
    s.write_file("MAR85.MON", file_image({item(march(2), 900, "changed on disk")}));
    book().switch_loaded_month();
    EXPECT_EQ(texts(records_of(book().month_book())), std::vector<std::string>{"first"});
    EXPECT_EQ(texts(records_of(s.read_file("MAR85.MON"))), std::vector<std::string>{"changed on disk"});
}

TEST_F(MonthBook, SwitchingSavesTheOldMonthWithoutInstances) {
    s.write_file("MAR85.MON", file_image({item(march(1), 900, "own")}));
    book().switch_loaded_month();
    // Appended straight to the loaded book, as an instance of a perpetual item. It must not reach
    // the month file, while the ordinary record appended next must.
    book().month_book().append(item(march(2), 0, "instance", 0, kPerpetual));
    book().month_book().append(item(march(3), 0, "new"));
    // Changing the viewed month alone moves no data. The switch that follows saves March first and
    // then loads April, for which this test has written no file, so the book ends up empty.
    book().viewed().month = 4;
    book().switch_loaded_month();
    EXPECT_EQ(texts(records_of(s.read_file("MAR85.MON"))), (std::vector<std::string>{"own", "new"}));
    EXPECT_EQ(book().month_book().count(), 0);
    // The key is year * 16 + month, here 31760 + 4 = 31764. Months stay below 16, so two different
    // months cannot share a key.
    EXPECT_EQ(book().loaded_month_key(), 1985 * 16 + 4);
}

TEST_F(MonthBook, CompactAndSortKeepTheOrderOfEqualRecords) {
    book().switch_loaded_month();
    auto& b = book().month_book();
    for (const Record& r : {item(march(5), 900, "a"), item(march(2), 900, "p", 0, kPerpetual), item(march(2), 1000, "b"),
                            item(march(2), 900, "c"), item(march(5), 900, "d"), item(march(1), 0, "e")})
        b.append(r);
    // Compaction removes the perpetual instance "p" and closes the gap without reordering the
    // other five.
    book().compact();
    EXPECT_EQ(texts(records_of(b)), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // Sorting goes by date, then time: "e" on the 1st, "c" at 900 before "b" at 1000 on the 2nd.
    // "a" and "d" tie on the 5th at 900 and keep the order in which they were appended, so the
    // sort has to be stable.
    book().sort_by_date_and_time();
    EXPECT_EQ(texts(records_of(b)), (std::vector<std::string>{"e", "c", "b", "a", "d"}));
}

// Which records the day list of the viewed day shows: its own active, perpetual and
// completed items, and up to today the month's unfinished obligations of earlier days.
TEST_F(MonthBook, TakingOutADayCarriesOverUnfinishedObligations) {
    // Each record differs from a carried-over obligation in one respect: a later day, a completed
    // or withdrawn status, the appointment flag, or another month. The texts are unique, because
    // the check further down finds records by text.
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
    // Carrying over depends on the viewed day not lying after today. Viewing the 10th with today
    // the 15th or the 10th brings in the earlier items; with today the 9th, the viewed day is in
    // the future and shows only its own.
    for (const Case& c : {Case{10, 15, {"own", "earlier obligation", "own completed", "earlier instance"}},
                          Case{10, 10, {"own", "earlier obligation", "own completed", "earlier instance"}},
                          Case{10, 9, own}}) {
        SCOPED_TRACE(c.viewed_day * 100 + c.today);
        book().switch_loaded_month();
        // March stays loaded from one case to the next, so the switch above changes nothing after
        // the first. The previous case also left its day at the end of the book; clearing restores
        // the starting order.
        book().month_book().clear();
        for (const Record& r : month) book().month_book().append(r);
        set_today(1985, 3, c.today);
        book().viewed().day = c.viewed_day;
        book().take_out_the_day();
        EXPECT_EQ(texts(records_of(book().day_table())), c.taken);
        // The rest keeps its order; returning appends the day at the end.
        std::vector<std::string> rest;
        for (const Record& r : month)
            if (std::find(c.taken.begin(), c.taken.end(), std::string(r.text())) == c.taken.end())
                rest.emplace_back(r.text());
        EXPECT_EQ(texts(records_of(book().month_book())), rest);
        book().return_the_day();
        rest.insert(rest.end(), c.taken.begin(), c.taken.end());
        EXPECT_EQ(texts(records_of(book().month_book())), rest);
        EXPECT_FALSE(book().day_is_out());
    }
}

TEST_F(MonthBook, PutBackReturnsTheDayOnlyOnce) {
    book().switch_loaded_month();
    book().month_book().append(item(march(15), 900, "today"));
    // The fixture views the 15th, so the one record moves to the day table and leaves the month
    // book empty.
    book().take_out_the_day();
    EXPECT_EQ(book().month_book().count(), 0);
    book().put_back();
    // The second call finds no day out and must do nothing. If it appended the day table again,
    // the count would be 2.
    book().put_back();
    EXPECT_EQ(book().month_book().count(), 1);
}

// A hang-up while the day's overflow message waits: the items already taken out are saved too.
TEST(MonthBookHangUp, FullDayKeepsEveryItem) {
    Harness s;
    // A day takes 50 items, so the 51st brings up the message while 50 are already out of the
    // month book. The record of 2 March carries the appointment flag, which keeps it from being
    // carried over to the 15th as an obligation.
    std::vector<Record> month(51, item(march(15), 900, "same"));
    month.push_back(item(march(2), 900, "other day", kAppointment));
    s.write_file("MAR85.MON", file_image(month));
    s.write_readable_config();
    s.start_at_menu("3/15/85");
    s.press({key::kEnter, key::kF1, key::kEnter, key::kEnter});
    ASSERT_EQ(s.text(0, 18, 21), "Too many daily appts.") << s.dump();
    s.platform().hang_up();
    s.quit();
    // A returned day goes behind the rest of the month, so the order may differ from the file
    // written at the start. The check is on the number: 51 + 1 = 52.
    EXPECT_EQ(records_of(s.read_file("MAR85.MON")).size(), month.size());
}

}  // namespace
}  // namespace kelm::test
