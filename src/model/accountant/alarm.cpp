#include "model/accountant/alarm.h"

namespace kelm::accountant {

void Alarm::choose_next(std::span<const Record> day, int now) {
    for (const Record& item : day) {
        if (item.time <= now || item.time <= m_item.time) continue;
        if (item.text() != m_item.text() || minutes_of(item.time) - minutes_of(m_item.time) > 10) {
            m_item = item;
            return;
        }
    }
}

}  // namespace kelm::accountant
