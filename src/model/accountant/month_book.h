// SPDX-License-Identifier: MIT
// The month book: the records of the loaded month, its file (MAR85.MON), the
// instances of the perpetual items in it, and the day table that holds the
// viewed day's items while the day list shows them: taking them out with the
// obligations carried over from earlier days, completing, changing and
// deleting them, and putting them back.
#pragma once

#include <string>

#include "model/accountant/notices.h"
#include "model/accountant/perpetuals.h"
#include "model/accountant/record.h"

namespace kelm::storage {
class Storage;
}

namespace kelm::accountant {

// Whether the day list of `day` shows the record: the day's own active,
// perpetual and completed items, and, as long as the day is not after today,
// the unfinished obligations of earlier days of the same month.
bool shown_on_day(const Record& r, calendar::PackedDate day, calendar::PackedDate today);

class MonthBook {
public:
    using Table = RecordTable<300>;
    using DayTable = RecordTable<50>;
    static constexpr int kCapacity = static_cast<int>(Table::kCapacity);

    // The name field of a month's file: "MAR85   MON".
    static std::string file_name(int year, int month);

    // The month held, as its month key; 0 before any has been loaded.
    int loaded_key() const { return m_key; }
    bool holds(int year, int month) const { return m_key == month_key(year, month); }

    // Saves the held month when another one is asked for and loads that one;
    // in either case the perpetual items' instances are made anew.
    void switch_to(storage::Storage& storage, int year, int month, const PerpetualTable& perpetuals,
                   BookNotices& notices);
    // Reads the month's file in place of the held records (at most 300 of them).
    void load(storage::Storage& storage, int year, int month);
    // Holds the records given for the month, as if read from its file.
    void hold(int year, int month, const Table& records);
    // Writes the held month without its instances; nothing before a month is loaded.
    void save(storage::Storage& storage);

    // Replaces the instances in the month with fresh ones from the perpetual table.
    void expand(const PerpetualTable& perpetuals, BookNotices& notices);
    // Copies a record into the month for one date, unless the date is before
    // the item's start or outside the month, the same occurrence (date, time,
    // description) is there already, or the month is full. The expansion tells
    // of a full month once, with the number of instances left out.
    void add_instance(const Record& r, calendar::PackedDate date, BookNotices& notices);
    // Removes the instances, keeping the order of the rest.
    void compact();
    void sort_by_date_and_time();

    // Records of the month, counting the day's items while they are out.
    int total() const { return m_book.count() + (m_day_out ? m_day.count() : 0); }
    bool full() const { return total() >= kCapacity; }
    Table& records() { return m_book; }
    const Table& records() const { return m_book; }

    // The items the day list of `day` shows, in its order, as far as the day
    // table holds them; for readers that only look, the month stays as it is.
    DayTable items_of_day(calendar::PackedDate day, calendar::PackedDate today) const;

    // --- the day table -------------------------------------------------------------
    // Moves the records shown on `day` into the day table; those beyond its
    // capacity stay in the month, with one notice that counts them.
    void take_out_day(calendar::PackedDate day, calendar::PackedDate today, BookNotices& notices);
    // Appends the day table to the month; never waits for anything.
    void put_back_day();
    bool day_is_out() const { return m_day_out; }
    DayTable& day() { return m_day; }
    const DayTable& day() const { return m_day; }
    void sort_day() { m_day.recount(), m_day.sort_by_key(time_and_date_key); }

    // Marks an obligation of the day table done on `day`. One carried over from
    // an earlier day leaves a withdrawn marker at its own date, so that a
    // perpetual occurrence does not come back, and its completed copy keeps
    // no starting date, so that it does not hide the day's own occurrence;
    // without room for that marker a carried-over instance stays open.
    void complete(Record& item, calendar::PackedDate day, BookNotices& notices);
    // Whether an item can be changed: an instance, completed or not, needs
    // room for its replaced marker.
    bool can_change(const Record& item) const;
    // After a change: an instance becomes an ordinary item, and a completed
    // one given another time or description stays completed; the unchanged
    // copy stays in the month as a replaced marker.
    void record_change(Record& item, const Record& before);
    // Deletes a day item; an instance, completed or not, leaves a withdrawn
    // marker (its slot makes the room).
    void remove_from_day(int index);

private:
    class Occurrences;
    enum class Added { kYes, kNo, kNoRoom };
    Added add_instance(const Record& r, calendar::PackedDate date, Occurrences& occurrences);

    Table m_book;
    int m_key = 0;
    std::string m_name;
    DayTable m_day;
    bool m_day_out = false;
};

}  // namespace kelm::accountant
