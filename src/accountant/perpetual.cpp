// Perpetual items: the perpetual file, and the expansion of each recurring
// item into instances in the loaded month.
#include <array>

#include "accountant/accountant.h"

namespace kelm::accountant {

namespace {

enum RecurrenceType { kDaily = 1, kWeekly = 2, kMonthly = 3, kQuarterly = 4, kAnnual = 5 };

}  // namespace

// A missing file gives an empty table; the 51st slot is forced to be an end marker.
// The table holds perpetual records only, so a damaged status is made perpetual.
void Accountant::load_perpetual_file() {
    std::array<std::uint8_t, PerpetualTable::kFileCapacity> image{};
    m_ctx.storage.load_file("PERPETS MRT", image);
    m_perpetuals.load_bytes(image);
    for (Record& r : m_perpetuals.records()) r.status = kPerpetual;
}

void Accountant::write_perpetual_file() { m_ctx.storage.save_file("PERPETS MRT", m_perpetuals.file_bytes()); }

// Replaces the instances of the loaded month with fresh ones from the perpetual table.
void Accountant::expand() {
    compact();
    for (const Record& r : m_perpetuals.records()) expand_record(r);
}

// The candidate dates of one perpetual record in the loaded month. Days that the
// month does not have (30 February, 31 April) are skipped.
void Accountant::expand_record(const Record& r) {
    const int year = m_loaded_key / 16;
    const int month = m_loaded_key % 16;
    const int length = calendar::month_length(year, month);
    auto add_day = [&](int day) {
        if (day >= 1 && day <= length) add_instance(r, calendar::pack_date(year, month, day));
    };
    switch (r.date >> 9) {
    case kDaily:
        for (int day = length; day >= 1; --day) add_day(day);
        break;
    case kWeekly: {
        const int weekday = (r.date & 7) - 1;  // 0 = Sunday
        if (weekday < 0 || weekday > 6) break;
        const int first = (weekday - calendar::first_weekday(year, month) + 7) % 7 + 1;
        for (int day = first; day <= length; day += 7) add_day(day);
        break;
    }
    case kMonthly:
        add_day(r.date & 31);
        break;
    case kQuarterly: {
        const int q = r.date & 127;
        if (q < 1 || q > 92) break;
        const int first_month = 1 + (q - 1) / 31;
        if ((month - first_month) % 3 == 0 && month >= first_month) add_day((q - 1) % 31 + 1);
        break;
    }
    case kAnnual:
        if (calendar::month_of(r.date) == month) add_day(calendar::day_of(r.date));
        break;
    default:
        break;
    }
}

// Copies a record into the month book for one date, unless the month is full,
// the date is before the item's start or outside the loaded month, or the same
// occurrence (date, time, description) is there already.
// The book-full message comes only for an instance that would otherwise be
// added, not for dates before the starting date, of other months or already there.
void Accountant::add_instance(const Record& r, calendar::PackedDate date) {
    if (r.status == kPerpetual && r.start > date) return;
    if (calendar::year_of(date) * 16 + calendar::month_of(date) != m_loaded_key) return;
    Record copy = r;
    copy.date = date;
    for (const Record& other : m_book.records())
        if (other.date == date && other.time == copy.time && other.text() == copy.text()) return;
    if (month_total() >= static_cast<int>(MonthTable::kCapacity)) {
        m_con.clear_prompt_area();
        m_con.print_string("ERROR - too many perpetual appts.\n");
        m_con.print_string("Please delete unnecessary appts.");
        m_con.read_key();
        return;
    }
    m_book.append(copy);
}

}  // namespace kelm::accountant
