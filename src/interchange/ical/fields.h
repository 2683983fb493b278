// SPDX-License-Identifier: MIT
// The appointment record's fields as iCalendar values, written by the export
// and read back by the import: dates, times, amounts, flags and statuses, and
// the names of Kelm's own X- properties that carry what iCalendar has no
// property for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/accountant/record.h"

namespace kelm::interchange {

inline constexpr std::string_view kKindProperty = "X-KELM-KIND";              // BUSINESS or PERSONAL
inline constexpr std::string_view kTaxableProperty = "X-KELM-TAXABLE";        // YES or NO
inline constexpr std::string_view kAmountProperty = "X-KELM-AMOUNT";          // 1234.50
inline constexpr std::string_view kStartProperty = "X-KELM-START";            // the starting date, or 0
inline constexpr std::string_view kTimeProperty = "X-KELM-TIME";              // a time DTSTART cannot hold
inline constexpr std::string_view kStatusProperty = "X-KELM-STATUS";          // ACTIVE, COMPLETED, WITHDRAWN, ...
inline constexpr std::string_view kReplacedProperty = "X-KELM-REPLACED";      // EXDATEs that were changed
inline constexpr std::string_view kOccurrenceProperty = "X-KELM-OCCURRENCE";  // REPLACED: an override left a marker
inline constexpr std::string_view kHiddenProperty = "X-KELM-HIDDEN";  // markers of no series, each record in hex
inline constexpr std::string_view kUidPrefix = "kelm-";

// YYYYMMDD of a packed date; the fields are taken as they stand.
std::string date_text(calendar::PackedDate d);
std::optional<calendar::PackedDate> date_of_text(std::string_view text);

// A time of day as DTSTART holds it (1..2359 with minutes below 60).
bool is_clock_time(int time);

// "1234.50"; the digits of a damaged amount that are no decimal digits give nothing.
std::optional<std::string> amount_text(const calendar::Amount& a);
std::optional<calendar::Amount> amount_of_text(std::string_view text);

// A record's 42 bytes as 84 hexadecimal digits, and back: markers that stand
// for no occurrence of a series travel whole.
std::string hex_of_record(const accountant::Record& r);
std::optional<accountant::Record> record_of_hex(std::string_view hex);

std::string_view status_name(std::uint8_t status);
std::optional<std::uint8_t> status_of_name(std::string_view name);

}  // namespace kelm::interchange
