// SPDX-License-Identifier: MIT
// Reminders: the warnings of the items shown on a few days (each timed item
// at each lead time before it, an untimed one at a set hour), which of them
// fire at a given moment, and the record of those that fired. The organiser's
// alarm, `kelm remind --due` and `--daemon` share the record, kept in the
// data folder's side-car folder (.kelm/fired), so that a warning fires once,
// whoever fires it, and a restart repeats nothing. The clock is an argument.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "model/accountant/record.h"

namespace kelm::storage {
class Storage;
}

namespace kelm::accountant {

// Seconds since the epoch.
using Seconds = std::int64_t;

struct ReminderRules {
    // Minutes before a timed item; each lead is a warning of its own.
    std::vector<int> leads{10};
    // The hour (0..23) at which an untimed item is warned of; -1 for never.
    int untimed_hour = -1;
    bool operator==(const ReminderRules&) const = default;
};

// The moment of a wall-clock time (hour x 100 + minute; 2400 is the next
// midnight) on a day, in the time zone in force. A time that the clock skips
// (the hour lost to daylight saving) is taken as the same time of day in the
// zone before the change, a time it passes twice as its first pass.
Seconds local_moment(calendar::PackedDate day, int time);
// The day (0 outside 1983..2099) and the time (hour x 100 + minute) of a
// moment, in the zone in force.
struct LocalTime {
    calendar::PackedDate day = 0;
    int time = 0;
    int second = 0;
};
LocalTime local_time_of(Seconds moment);
// The next local midnight after the moment.
Seconds next_midnight(Seconds moment);
// The day before and after, or 0 outside 1983..2099.
calendar::PackedDate day_before(calendar::PackedDate day);
calendar::PackedDate day_after(calendar::PackedDate day);

// One warning: one item on the day it is shown, at one lead time.
struct Warning {
    calendar::PackedDate day = 0;  // the day whose day list shows the item
    std::int16_t time = 0;         // the item's time; 0 for an untimed item
    int lead = 0;                  // minutes before it; 0 for an untimed item
    std::string text;              // the description, code page 437
    Seconds warn_at = 0;           // when it fires
    Seconds over_at = 0;           // from when it is too late: the item's time, an untimed item's midnight

    // What tells one warning from another: the day, the time, the lead and the
    // text, so that a moved, changed or deleted item's warning no longer matches.
    std::string key() const;
};

// The warnings of the records that the day list of `day` shows on `today`
// (its own items and, up to today, the obligations carried over), completed
// ones included as the alarm takes them; in the order they fire.
std::vector<Warning> warnings_of_day(std::span<const Record> records, calendar::PackedDate day,
                                     calendar::PackedDate today, const ReminderRules& rules);

// The warnings of yesterday, today and tomorrow from the folder's files: the
// month books with their perpetual instances, read and never written. Throws
// storage::LoadFailed for a file that cannot be read.
std::vector<Warning> warnings_around(storage::Storage& storage, calendar::PackedDate today, const ReminderRules& rules);

// The record of fired warnings, .kelm/fired in the data folder, held under a
// lock of its own (.kelm/fired.lock) from open to the end of the object, so
// that two programs never both fire the same warning.
class FiredRecord {
public:
    // Waits for the lock and reads the record; throws std::runtime_error when
    // the side-car folder or its lock cannot be made.
    static FiredRecord open(const std::filesystem::path& data);
    FiredRecord(FiredRecord&& other) noexcept;
    FiredRecord& operator=(FiredRecord&&) = delete;
    FiredRecord(const FiredRecord&) = delete;
    ~FiredRecord();

    bool has(const Warning& w) const { return m_fired.contains(w.key()); }
    void add(const Warning& w);
    // Up to when the warnings were last looked at; nothing before the first look.
    std::optional<Seconds> checked() const { return m_checked; }
    void set_checked(Seconds moment);
    bool changed() const { return m_changed; }
    // Writes the record through the atomic save, without the warnings of days
    // before `oldest`; throws std::runtime_error when that fails.
    void save(calendar::PackedDate oldest);

private:
    FiredRecord() = default;

    std::filesystem::path m_folder;
    int m_lock = -1;
    std::map<std::string, calendar::PackedDate> m_fired;
    std::optional<Seconds> m_checked;
    bool m_changed = false;
};

// Claims a warning for the caller to give: false when it has fired already;
// true when it is now recorded, and also when the record cannot be read or
// written, as a warning given twice is better than one never given.
bool claim_warning(const std::filesystem::path& data, const Warning& w);

// What a look at the warnings at `now` found.
struct Round {
    std::vector<Warning> due;     // to fire now: their time has come, their item is still ahead
    std::vector<Warning> missed;  // came and went since the last look without firing: one summary
    std::optional<Seconds> next;  // when the next warning that has not fired comes
};

// Sorts the warnings into due and missed and marks both fired in the record;
// its checked time moves on with each firing, else every quarter hour. Due warnings of the same item (several leads
// passed at once) are one warning, the nearest lead; so are its missed ones.
Round take_round(std::span<const Warning> warnings, FiredRecord& fired, Seconds now);

}  // namespace kelm::accountant
