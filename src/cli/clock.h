// SPDX-License-Identifier: MIT
// The time the commands take for now: the system clock, or, for tests, the
// moment that KELM_NOW names (ISO local time, 2026-12-22T14:19:58), from
// which the clock then runs on at its own pace. Only remind, next and add
// read it.
#pragma once

#include <optional>
#include <string>

#include "calendar/dates.h"
#include "model/accountant/reminders.h"

namespace kelm::cli {

class CommandClock {
public:
    // Throws std::runtime_error for a KELM_NOW that is no time of 1983..2099.
    static CommandClock of_process();

    accountant::Seconds now() const;
    // How far the clock is ahead of the system's: a deadline of this clock
    // minus the offset is the system's.
    accountant::Seconds offset() const { return m_offset; }
    // Today's date by this clock; throws std::runtime_error outside 1983..2099.
    calendar::PackedDate today() const;

private:
    accountant::Seconds m_offset = 0;
};

// The system's wall clock, in seconds.
accountant::Seconds system_seconds();

// "2026-12-22T14:19:58" (or with a blank, or without seconds) as a local moment.
std::optional<accountant::Seconds> parse_iso_time(const std::string& text);

}  // namespace kelm::cli
