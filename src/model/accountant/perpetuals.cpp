// SPDX-License-Identifier: MIT
#include "model/accountant/perpetuals.h"

#include <array>

#include "storage/storage.h"

namespace kelm::accountant {

namespace {

// Keeps the perpetual items' file and works out the days a recurrence code falls on in a month.
// Loading and saving pass through the table's record image, while the day calculation uses only
// the code and the calendar.
constexpr std::string_view kFileName = "PERPETS MRT";

}  // namespace

void PerpetualTable::load(storage::Storage& storage) {
    // Starts zeroed because a zero first word is the end marker, so an image left unfilled gives
    // no records.
    std::array<std::uint8_t, kFileCapacity> image{};
    storage.load_file(kFileName, image);
    load_bytes(image);
    for (Record& r : records()) r.status = kPerpetual;
}

void PerpetualTable::save(storage::Storage& storage) const { storage.save_file(kFileName, file_bytes()); }

std::vector<int> occurrence_days(std::uint16_t code, int year, int month) {
    const int length = calendar::month_length(year, month);
    std::vector<int> days;
    auto add_day = [&](int day) {
        if (day >= 1 && day <= length) days.push_back(day);
    };
    switch (recurrence_of(code)) {
    case Recurrence::kDaily:
        for (int day = length; day >= 1; --day) add_day(day);
        break;
    case Recurrence::kWeekly: {
        const int weekday = weekday_of(code) - 1;  // 0 = Sunday
        if (weekday < 0 || weekday > 6) break;
        // For Tuesday (2) in a month that begins on a Friday (5): (2 - 5 + 7) % 7 + 1 = 5, the
        // 5th.
        const int first = (weekday - calendar::first_weekday(year, month) + 7) % 7 + 1;
        for (int day = first; day <= length; day += 7) add_day(day);
        break;
    }
    case Recurrence::kMonthly: add_day(day_of_month_of(code)); break;
    case Recurrence::kQuarterly: {
        const int q = quarter_day_of(code);
        if (q < 1 || q > 92) break;
        // Each month of the quarter takes 31 numbers: 45 gives month 2 and day 14, so February,
        // May, August and November.
        const int first_month = 1 + (q - 1) / 31;
        if ((month - first_month) % 3 == 0 && month >= first_month) add_day((q - 1) % 31 + 1);
        break;
    }
    case Recurrence::kAnnual:
        if (calendar::month_of(code) == month) add_day(calendar::day_of(code));
        break;
    }
    return days;
}

}  // namespace kelm::accountant
