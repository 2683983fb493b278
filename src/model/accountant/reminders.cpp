// SPDX-License-Identifier: MIT
#include "model/accountant/reminders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "model/accountant/month_book.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "storage/storage.h"

namespace kelm::accountant {

namespace {

// Works out when each item's warnings fall and keeps a record on disk of those already given, so
// that none is given twice. Records of yesterday, today and tomorrow become warnings with a moment
// to warn and a moment when they are over; a round then sorts these into due, missed and still to
// come. The fired record holds a file lock from opening until its destruction, so reading,
// deciding and saving are one step among programs that share the folder. A round changes the
// record in memory only; it reaches the disk when it is saved.
constexpr const char* kSideCar = ".kelm";
constexpr const char* kFiredName = "fired";
constexpr const char* kLockName = "fired.lock";
constexpr const char* kHeading = "# Kelm's fired warnings: day, time, lead in minutes, text; a few days kept\n";
constexpr std::size_t kLargestRecord = 1u << 20;
constexpr Seconds kCheckedStep = 15 * 60;

std::tm local_tm(Seconds moment) {
    const std::time_t t = static_cast<std::time_t>(moment);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

Seconds wall_moment(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // Lets mktime find out whether summer time applies. Callers also count on mktime to carry
    // fields past their range, such as hour 24 or the 32nd of a month.
    t.tm_isdst = -1;
    return static_cast<Seconds>(std::mktime(&t));
}

std::string eight_digits(calendar::PackedDate day) {
    char out[16];
    std::snprintf(out, sizeof out, "%04d%02d%02d", calendar::year_of(day), calendar::month_of(day),
                  calendar::day_of(day));
    return out;
}

std::string utf8_of(std::string_view cp437) {
    std::string out;
    for (char c : cp437) platform::append_utf8(out, platform::cp437_to_unicode(static_cast<std::uint8_t>(c)));
    return out;
}

// Gives 0 for a line that does not start with eight digits and a space, which is how the heading
// and damaged lines drop out. "19850331 " gives 31, 3 and 1985.
calendar::PackedDate day_of_key(std::string_view key) {
    int value = 0;
    if (key.size() < 9 || key[8] != ' ' || std::from_chars(key.data(), key.data() + 8, value).ptr != key.data() + 8)
        return 0;
    const calendar::ViewedDate d{value % 100, value / 100 % 100, value / 10000};
    return calendar::is_supported_date(d) ? calendar::pack_viewed_date(d) : 0;
}

// The records of a month with its perpetual instances, loaded once for each month asked for.
class MonthReader {
public:
    MonthReader(storage::Storage& storage) : m_storage(storage) { m_perpetuals.load(storage); }
    // The reference is to the one book held here, so asking for a day of another month replaces
    // the records behind it.
    const MonthBook& month(calendar::PackedDate day) {
        const int year = calendar::year_of(day), month = calendar::month_of(day);
        if (!m_book.holds(year, month)) {
            m_book.load(m_storage, year, month);
            SilentNotices quiet;
            m_book.expand(m_perpetuals, quiet);
        }
        return m_book;
    }

private:
    storage::Storage& m_storage;
    PerpetualTable m_perpetuals;
    MonthBook m_book;
};

// The same item of the same day: several leads of it are one delivery.
bool same_item(const Warning& a, const Warning& b) { return a.day == b.day && a.time == b.time && a.text == b.text; }

// Keeps the last of each item's warnings (the nearest lead, as they are in firing order).
std::vector<Warning> one_per_item(std::vector<Warning> warnings) {
    std::vector<Warning> out;
    for (Warning& w : warnings) {
        auto same = std::find_if(out.begin(), out.end(), [&](const Warning& o) { return same_item(o, w); });
        // The later warning takes the earlier one's place in the list. With leads of 60 and 10
        // minutes both due, the one of 10 remains.
        if (same != out.end())
            *same = std::move(w);
        else
            out.push_back(std::move(w));
    }
    return out;
}

}  // namespace

// The time is hours * 100 + minutes. 2400 is allowed and means the midnight that ends the day.
Seconds local_moment(calendar::PackedDate day, int time) {
    const int year = calendar::year_of(day), month = calendar::month_of(day), d = calendar::day_of(day);
    const int hour = time / 100, minute = time % 100;
    const Seconds moment = wall_moment(year, month, d, hour, minute);
    // A wall time passed twice is taken at its first pass.
    const std::tm earlier = local_tm(moment - 3600);
    // If 02:30 comes twice and mktime chose the second, an hour earlier also reads 02:30 on the
    // same day and is returned. Hour 24 is left out, since a broken-down time never shows it.
    if (hour < 24 && earlier.tm_hour == hour && earlier.tm_min == minute && earlier.tm_mday == d) return moment - 3600;
    return moment;
}

LocalTime local_time_of(Seconds moment) {
    const std::tm t = local_tm(moment);
    const int year = t.tm_year + 1900;
    const calendar::PackedDate day =
        calendar::is_supported_year(year) ? calendar::pack_date(year, t.tm_mon + 1, t.tm_mday) : 0;
    return {day, t.tm_hour * 100 + t.tm_min, t.tm_sec};
}

Seconds next_midnight(Seconds moment) {
    const std::tm t = local_tm(moment);
    // Built from the calendar date rather than by adding 24 hours, because a day on which the
    // clock changes is 23 or 25 hours long.
    return wall_moment(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday + 1, 0, 0);
}

calendar::PackedDate day_before(calendar::PackedDate day) {
    calendar::ViewedDate d;
    calendar::set_viewed_date(d, day);
    // The month and year must be settled before the length is asked for: 1 March 1985 goes to
    // month 2, then to day 28. A date outside the supported range comes back as 0, which callers
    // must expect.
    if (--d.day < 1) {
        if (--d.month < 1) d.month = 12, --d.year;
        d.day = calendar::month_length(d);
    }
    return calendar::is_supported_date(d) ? calendar::pack_viewed_date(d) : 0;
}

calendar::PackedDate day_after(calendar::PackedDate day) {
    calendar::ViewedDate d;
    calendar::set_viewed_date(d, day);
    if (++d.day > calendar::month_length(d)) {
        d.day = 1;
        if (++d.month > 12) d.month = 1, ++d.year;
    }
    return calendar::is_supported_date(d) ? calendar::pack_viewed_date(d) : 0;
}

// For example "19850315 0930 10 Dentist". The day and space in front are what the reader of the
// record checks, so the two must change together. An item given another time or text has a new key
// and can warn again.
std::string Warning::key() const {
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, " %04d %d ", time, lead);
    return eight_digits(day) + numbers + utf8_of(text);
}

std::vector<Warning> warnings_of_day(std::span<const Record> records, calendar::PackedDate day,
                                     calendar::PackedDate today, const ReminderRules& rules) {
    std::vector<Warning> out;
    const Seconds midnight = local_moment(day, 2400);
    for (const Record& r : records) {
        // A completed obligation needs no warning.
        if (!shown_on_day(r, day, today) || r.status == kCompleted) continue;
        // Takes the day asked for, not the record's own date, so an obligation carried over to a
        // later day has a new key there and warns anew.
        Warning w{day, r.time, 0, std::string(r.text())};
        // Time 0 stands for no time: such an item gets a single warning at the hour set in the
        // rules, none if that hour is negative, and stays due until the day ends.
        if (r.time == 0) {
            if (rules.untimed_hour < 0) continue;
            w.warn_at = local_moment(day, rules.untimed_hour * 100);
            w.over_at = midnight;
            out.push_back(w);
            continue;
        }
        w.over_at = local_moment(day, r.time);
        // Each lead makes a warning of its own: 09:30 with a lead of 45 warns at 08:45. All of
        // them are over when the item begins.
        for (int lead : rules.leads) {
            w.lead = lead;
            w.warn_at = w.over_at - Seconds{lead} * 60;
            out.push_back(w);
        }
    }
    // The choice of one warning per item relies on this order, as it keeps the last it meets.
    std::stable_sort(out.begin(), out.end(), [](const Warning& a, const Warning& b) { return a.warn_at < b.warn_at; });
    return out;
}

std::vector<Warning> warnings_around(storage::Storage& storage, calendar::PackedDate today,
                                     const ReminderRules& rules) {
    MonthReader reader(storage);
    std::vector<Warning> out;
    // Tomorrow's items may have leads that reach back into today, and yesterday's may have been
    // missed since the last check.
    for (calendar::PackedDate day : {day_before(today), today, day_after(today)}) {
        if (day == 0) continue;
        const std::vector<Warning> of_day = warnings_of_day(reader.month(day).records().records(), day, today, rules);
        out.insert(out.end(), of_day.begin(), of_day.end());
    }
    std::stable_sort(out.begin(), out.end(), [](const Warning& a, const Warning& b) { return a.warn_at < b.warn_at; });
    return out;
}

// --- the record ---------------------------------------------------------------------------

FiredRecord FiredRecord::open(const std::filesystem::path& data) {
    FiredRecord record;
    record.m_folder = data / kSideCar;
    if (::mkdir(record.m_folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(record.m_folder.string() + " cannot be made: " + platform::failure_reason(errno));
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in the folder's place is refused too.
    if (::lstat(record.m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error(record.m_folder.string() + " is not a folder");
    const std::string lock = (record.m_folder / kLockName).string();
    // Closed on exec, so that a program started from here does not inherit the descriptor and keep
    // the lock held.
    record.m_lock = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (record.m_lock < 0) throw std::runtime_error(lock + " cannot be opened: " + platform::failure_reason(errno));
    int locked;
    // Waits until another holder lets go; a signal during the wait only starts it again.
    while ((locked = ::flock(record.m_lock, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) throw std::runtime_error(lock + " cannot be locked: " + platform::failure_reason(errno));

    platform::Files files(record.m_folder, {});
    const platform::ReadResult read = files.read(kFiredName, kLargestRecord);
    const std::string text(read.bytes.begin(), read.bytes.end());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        if (line.starts_with("checked ")) {
            Seconds value = 0;
            const auto [ptr, ec] = std::from_chars(line.data() + 8, line.data() + line.size(), value);
            // The number must fill the rest of the line; otherwise the checked time stays unset,
            // as if there had been no check.
            if (ec == std::errc{} && ptr == line.data() + line.size()) record.m_checked = value;
        } else if (const calendar::PackedDate day = day_of_key(line)) {
            // The whole line is the key, so it must match a warning's key byte for byte to count
            // as fired.
            record.m_fired.emplace(std::string(line), day);
        }
    }
    return record;
}

// The moved-from record is left with -1, so that its destructor does not close the descriptor and
// release the lock.
FiredRecord::FiredRecord(FiredRecord&& other) noexcept
    : m_folder(std::move(other.m_folder)),
      m_lock(std::exchange(other.m_lock, -1)),
      m_fired(std::move(other.m_fired)),
      m_checked(other.m_checked),
      m_changed(other.m_changed) {}

FiredRecord::~FiredRecord() {
    if (m_lock >= 0) ::close(m_lock);
}

void FiredRecord::add(const Warning& w) {
    if (m_fired.emplace(w.key(), w.day).second) m_changed = true;
}

void FiredRecord::set_checked(Seconds moment) {
    if (m_checked != moment) m_changed = true;
    m_checked = moment;
}

// Forgets entries of days before the oldest; a warning of such a day would count as new if it came
// up again. The changed mark is cleared only after a successful write.
void FiredRecord::save(calendar::PackedDate oldest) {
    std::erase_if(m_fired, [&](const auto& entry) { return entry.second < oldest; });
    std::string text = kHeading;
    if (m_checked) text += "checked " + std::to_string(*m_checked) + "\n";
    for (const auto& [key, day] : m_fired) text += key + "\n";
    platform::Files files(m_folder, {});
    if (const std::optional<platform::Failure> failed =
            files.write(kFiredName, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}))
        throw std::runtime_error((m_folder / kFiredName).string() + " cannot be written: " + failed->reason);
    m_changed = false;
}

// True means the caller is to give the warning. The lock covers the look and the save, so of two
// programs claiming the same one, the second finds it fired. If the record cannot be opened or
// saved the answer is still true: a repeated warning is preferred to a lost one.
bool claim_warning(const std::filesystem::path& data, const Warning& w) {
    try {
        FiredRecord fired = FiredRecord::open(data);
        if (fired.has(w)) return false;
        fired.add(w);
        fired.save(day_before(w.day));
    } catch (const std::exception&) {
    }
    return true;
}

Round take_round(std::span<const Warning> warnings, FiredRecord& fired, Seconds now) {
    // Without an earlier check this is now, so a first run reports nothing as missed. A checked
    // time ahead of the clock also counts as now.
    const Seconds checked = std::min(fired.checked().value_or(now), now);
    Round round;
    std::vector<Warning> due, missed;
    for (const Warning& w : warnings) {
        if (fired.has(w)) continue;
        if (w.warn_at > now) {
            if (!round.next || w.warn_at < *round.next) round.next = w.warn_at;
        } else if (now < w.over_at) {
            due.push_back(w);
        } else if (w.warn_at > checked) {
            // Last checked at 09:00 and now 11:00, an item of 10:00 with a lead of 10 is missed
            // (09:50). With a lead of 90 (08:30) it fell before that check and is passed over.
            missed.push_back(w);
        }
    }
    // Every lead is recorded before the lists are cut to one per item; otherwise those cut would
    // come up again in the next round.
    for (const Warning& w : due) fired.add(w);
    for (const Warning& w : missed) fired.add(w);
    // The checked time moves on with each firing, and otherwise every quarter
    // of an hour, so that a timer run each minute does not write each minute.
    if (!due.empty() || !missed.empty() || !fired.checked() || now - *fired.checked() >= kCheckedStep ||
        *fired.checked() > now)
        fired.set_checked(now);
    round.due = one_per_item(std::move(due));
    round.missed = one_per_item(std::move(missed));
    return round;
}

}  // namespace kelm::accountant
