// SPDX-License-Identifier: MIT
#include "cli/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace kelm::cli {

accountant::Seconds system_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<accountant::Seconds>(t.tv_sec);
}

std::optional<accountant::Seconds> parse_iso_time(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    // %n is not counted in n, and used is set again only when seconds follow. "2026-12-22T14:30"
    // gives n 5 and used 16, and with ":00" it gives 6 and 19.
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%*1[T ]%2d:%2d%n:%2d%n", &year, &month, &day, &hour, &minute,
                              &used, &second, &used);
    // A used that differs from the length means text was left over, such as a lone ":" after the
    // minutes.
    if (n < 5 || static_cast<std::size_t>(used) != text.size()) return std::nullopt;
    if (!calendar::is_supported_date({day, month, year}) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // 14:30 goes in as 1430; the seconds are added afterwards.
    return accountant::local_moment(calendar::pack_date(year, month, day), hour * 100 + minute) + second;
}

CommandClock CommandClock::of_process() {
    CommandClock clock;
    const char* named = std::getenv("KELM_NOW");
    if (named == nullptr || *named == '\0') return clock;
    const std::optional<accountant::Seconds> moment = parse_iso_time(named);
    if (!moment) throw std::runtime_error(std::string("KELM_NOW is not a time as 2026-12-22T14:30:00: ") + named);
    // Only the distance to the system clock is kept, so now() moves on from the named moment.
    clock.m_offset = *moment - system_seconds();
    return clock;
}

accountant::Seconds CommandClock::now() const { return system_seconds() + m_offset; }

calendar::PackedDate CommandClock::today() const {
    // Day 0 marks a moment without a packed date.
    const calendar::PackedDate day = accountant::local_time_of(now()).day;
    if (day == 0) throw std::runtime_error("today lies outside 1983..2099");
    return day;
}

}  // namespace kelm::cli
