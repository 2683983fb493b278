// The month book: loading and saving the loaded month's file, compaction,
// sorting, and taking the viewed day's items out into the day table and back.
#include <array>
#include <cctype>

#include "accountant/accountant.h"

namespace kelm::accountant {

namespace {

// Carried-over obligations: unfinished, not appointments, of an earlier day of the same month.
bool is_carried_over(const Record& r, calendar::PackedDate day, calendar::PackedDate today) {
    const calendar::PackedDate first_of_month = day & ~31;
    return r.date < day && r.date > first_of_month && day <= today && !r.has(kAppointment) &&
           (r.status == kActive || r.status == kPerpetual);
}

bool belongs_to_day(const Record& r, calendar::PackedDate day, calendar::PackedDate today) {
    if (r.date == day) return r.status == kActive || r.status == kPerpetual || r.status == kCompleted;
    return is_carried_over(r, day, today);
}

}  // namespace

std::string Accountant::month_file_name(int year, int month) {
    std::string name(calendar::month_name(month).substr(0, 3));
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    name += static_cast<char>('0' + year / 10 % 10);
    name += static_cast<char>('0' + year % 10);
    return name + "   MON";
}

// Saves the old month when the viewed month is another one, loads the new one,
// and always regenerates the perpetual items' instances.
void Accountant::switch_loaded_month() {
    const int key = m_viewed.year * 16 + m_viewed.month;
    if (key != m_loaded_key) {
        save_month_book();
        m_loaded_key = key;
        m_book_name = month_file_name(m_viewed.year, m_viewed.month);
        load_month_file();
    }
    expand();
}

// Reads at most 301 records' worth; the 301st slot is forced to be an end marker.
void Accountant::load_month_file() {
    std::array<std::uint8_t, MonthTable::kFileCapacity> image{};
    m_ctx.storage.load_file(m_book_name, image);
    m_book.load_bytes(image);
}

void Accountant::save_month_book() {
    if (m_loaded_key == 0) return;
    compact();
    m_ctx.storage.save_file(m_book_name, m_book.file_bytes());
}

// Removes the instances of perpetual items, keeping the order of the rest.
void Accountant::compact() {
    int kept = 0;
    for (int i = 0; i < m_book.count(); ++i)
        if (m_book[i].status != kPerpetual) m_book[kept++] = m_book[i];
    m_book[kept] = Record{};
    m_book.recount();
}

// Stable insertion sort by date, then time.
void Accountant::sort_by_date_and_time() {
    m_book.recount();
    m_book.insertion_sort([](const Record& a, const Record& b) {
        return a.date < b.date || (a.date == b.date && a.time < b.time);
    });
}

void Accountant::take_out_the_day() {
    const calendar::PackedDate day = calendar::pack_viewed_date(m_viewed);
    const calendar::PackedDate today = m_ctx.navigator.today();
    m_day.clear();
    m_day_out = true;  // from here on, a hang-up at the message below puts the day back
    for (int i = 0; i < m_book.count();) {
        if (!belongs_to_day(m_book[i], day, today)) {
            ++i;
        } else if (m_day.full()) {
            m_con.clear_prompt_area();
            m_con.print_string("Too many daily appts.\n");
            m_con.print_string("Please delete unnecessary appts.");
            m_con.read_key();
            ++i;
        } else {
            m_day.append(m_book[i]);
            m_book.remove(i);
        }
    }
}

void Accountant::return_the_day() {
    choose_next_alarm();
    put_back();
}

// Appends the day table to the month book; never waits for a key.
void Accountant::put_back() {
    if (!m_day_out) return;
    for (const Record& r : m_day.records()) m_book.append(r);
    m_day.clear();
    m_day_out = false;
}

// The message of an add refused because the month is full.
void Accountant::show_full_month() {
    m_con.clear_prompt_area();
    m_con.print_string("ERROR - too many appts in this month!\nDelete unnecessary appts.");
    m_con.read_key();
}

}  // namespace kelm::accountant
