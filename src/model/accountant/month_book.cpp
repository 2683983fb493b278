#include "model/accountant/month_book.h"

#include <array>
#include <cctype>

#include "storage/storage.h"

namespace kelm::accountant {

namespace {

// Unfinished obligations of an earlier day of the same month, shown up to today.
bool is_carried_over(const Record& r, calendar::PackedDate day, calendar::PackedDate today) {
    const calendar::PackedDate first_of_month = day & ~31;
    return r.date < day && r.date > first_of_month && day <= today && !r.has(kAppointment) &&
           (r.status == kActive || r.status == kPerpetual);
}

}  // namespace

bool shown_on_day(const Record& r, calendar::PackedDate day, calendar::PackedDate today) {
    if (r.date == day) return r.status == kActive || r.status == kPerpetual || r.status == kCompleted;
    return is_carried_over(r, day, today);
}

std::string MonthBook::file_name(int year, int month) {
    std::string name(calendar::month_name(month).substr(0, 3));
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    name += static_cast<char>('0' + year / 10 % 10);
    name += static_cast<char>('0' + year % 10);
    return name + "   MON";
}

void MonthBook::switch_to(storage::Storage& storage, int year, int month, const PerpetualTable& perpetuals,
                          BookNotices& notices) {
    if (!holds(year, month)) {
        save(storage);
        load(storage, year, month);
    }
    expand(perpetuals, notices);
}

void MonthBook::load(storage::Storage& storage, int year, int month) {
    m_key = month_key(year, month);
    m_name = file_name(year, month);
    std::array<std::uint8_t, Table::kFileCapacity> image{};
    storage.load_file(m_name, image);
    m_book.load_bytes(image);
}

void MonthBook::save(storage::Storage& storage) {
    if (m_key == 0) return;
    compact();
    storage.save_file(m_name, m_book.file_bytes());
}

void MonthBook::expand(const PerpetualTable& perpetuals, BookNotices& notices) {
    compact();
    const int year = year_of_key(m_key);
    const int month = month_of_key(m_key);
    for (const Record& r : perpetuals.records())
        for (int day : occurrence_days(r.date, year, month))
            add_instance(r, calendar::pack_date(year, month, day), notices);
}

// The book-full notice comes only for an instance that would otherwise be
// added, not for dates before the starting date, of other months or already there.
void MonthBook::add_instance(const Record& r, calendar::PackedDate date, BookNotices& notices) {
    if (r.status == kPerpetual && r.start > date) return;
    if (month_key_of(date) != m_key) return;
    Record copy = r;
    copy.date = date;
    for (const Record& other : m_book.records())
        if (other.date == date && other.time == copy.time && other.text() == copy.text()) return;
    if (full()) {
        notices.month_full_of_instances();
        return;
    }
    m_book.append(copy);
}

void MonthBook::compact() {
    m_book.remove_if([](const Record& r) { return r.status == kPerpetual; });
}

void MonthBook::sort_by_date_and_time() {
    m_book.recount();
    m_book.insertion_sort(before_by_date_and_time);
}

void MonthBook::take_out_day(calendar::PackedDate day, calendar::PackedDate today, BookNotices& notices) {
    m_day.clear();
    m_day_out = true;  // from here on, a hang-up at a notice puts the day back
    for (int i = 0; i < m_book.count();) {
        if (!shown_on_day(m_book[i], day, today)) {
            ++i;
        } else if (m_day.full()) {
            notices.day_table_full();
            ++i;
        } else {
            m_day.append(m_book[i]);
            m_book.remove(i);
        }
    }
}

void MonthBook::put_back_day() {
    if (!m_day_out) return;
    for (const Record& r : m_day.records()) m_book.append(r);
    m_day.clear();
    m_day_out = false;
}

void MonthBook::complete(Record& item, calendar::PackedDate day, BookNotices& notices) {
    if (item.date != day) {
        if (item.status == kPerpetual && full()) {
            add_instance(item, item.date, notices);  // refused, with the month-full notice
            return;
        }
        Record marker = item;
        marker.status = kWithdrawn;
        add_instance(marker, marker.date, notices);
    }
    item.status = kCompleted;
    item.date = day;
}

void MonthBook::record_change(Record& item, const Record& before) {
    if (before.status != kPerpetual) return;
    item.status = kActive;
    Record marker = before;
    marker.status = kReplaced;
    m_book.append(marker);
}

void MonthBook::remove_from_day(int index) {
    Record marker = m_day[index];
    m_day.remove(index);
    if (marker.status == kPerpetual) {
        marker.status = kWithdrawn;
        m_book.append(marker);
    }
}

}  // namespace kelm::accountant
