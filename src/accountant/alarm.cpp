#include "accountant/accountant.h"

namespace kelm::accountant {

// Placeholder until the alarm is built.
void Accountant::choose_next_alarm() {}
void Accountant::alarm_check() {}

}  // namespace kelm::accountant
