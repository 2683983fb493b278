// The alarm's item: the one timed item of the day that the alarm warns of
// during the ten minutes before its time, and how the next one is chosen.
#pragma once

#include <span>

#include "model/accountant/record.h"

namespace kelm::accountant {

// Minutes since midnight of a time value.
constexpr int minutes_of(int t) { return t / 100 * 60 + t % 100; }

class Alarm {
public:
    const Record& item() const { return m_item; }
    bool pending() const { return m_item.time != 0; }
    void clear() { m_item = Record{}; }

    // Takes the first item of the day that is later than now and than the
    // held item; one with the held item's description only when it lies more
    // than ten minutes after it.
    void choose_next(std::span<const Record> day, int now);
    // Whether now lies within the ten minutes before the held item's time.
    bool due(int now) const { return pending() && minutes_of(m_item.time) - minutes_of(now) <= 10; }
    // A key silenced the alarm: it counts as rung at now, so only later items follow.
    void silence(int now) { m_item.time = static_cast<std::int16_t>(now); }

private:
    Record m_item;
};

}  // namespace kelm::accountant
