#include "accountant/accountant.h"

namespace kelm::accountant {

// Placeholder until the entry form is built.
int Accountant::enter_field(Record&, int) { return 0; }

}  // namespace kelm::accountant
