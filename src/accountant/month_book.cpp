#include "accountant/accountant.h"

namespace kelm::accountant {

// Placeholder until the month book is built.
void Accountant::switch_loaded_month() { m_loaded_key = m_viewed.year * 16 + m_viewed.month; }
void Accountant::compact() {}
void Accountant::sort_by_date_and_time() {}
void Accountant::take_out_the_day() {}
void Accountant::return_the_day() {}

}  // namespace kelm::accountant
