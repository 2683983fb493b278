#include "accountant/accountant.h"

namespace kelm::accountant {

// Placeholder until the calendar is built.
void Accountant::open_month_calendar() {}

}  // namespace kelm::accountant
