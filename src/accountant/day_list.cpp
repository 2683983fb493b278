#include "accountant/accountant.h"

namespace kelm::accountant {

// Placeholder until the day list is built.
void Accountant::open_day_list() {}

}  // namespace kelm::accountant
