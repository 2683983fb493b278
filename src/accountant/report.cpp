#include "accountant/accountant.h"

namespace kelm::accountant {

// Placeholder until the reports are built.
void Accountant::report_dialog() {}
void Accountant::run_report() {}

}  // namespace kelm::accountant
