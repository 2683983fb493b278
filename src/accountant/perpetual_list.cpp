#include "accountant/accountant.h"

namespace kelm::accountant {

// Placeholder until the perpetual list is built.
void Accountant::open_perpetual_list() {}

}  // namespace kelm::accountant
