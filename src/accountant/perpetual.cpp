#include "accountant/accountant.h"

namespace kelm::accountant {

// Placeholder until the expansion is built.
void Accountant::expand() {}
void Accountant::add_instance(const Record&, calendar::PackedDate) {}

}  // namespace kelm::accountant
