#include "accountant/accountant.h"

namespace kelm::accountant {

// Placeholder until the month selection is built.
void Accountant::open_month_selection() {}
void Accountant::step_month(int) {}

}  // namespace kelm::accountant
