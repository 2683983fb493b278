// SPDX-License-Identifier: MIT
// The perpetual items: recurring appointments and obligations, each with its
// recurrence code in the date word, kept in PERPETS.MRT, and the days of a
// month on which each one falls.
#pragma once

#include <vector>

#include "model/accountant/record.h"

namespace kelm::storage {
class Storage;
}

namespace kelm::accountant {

class PerpetualTable : public RecordTable<50> {
public:
    // A missing file gives an empty table; the table holds perpetual records
    // only, so a damaged status is made perpetual.
    void load(storage::Storage& storage);
    void save(storage::Storage& storage) const;
    // By recurrence code, then by time; equal records keep their order.
    void sort() { sort_by_key(date_and_time_key); }
};

// The days of the month on which a recurrence falls, in the order their
// instances are added (a daily item's from the last day back). Days the month
// lacks (30 February, 31 April) and codes that name no day are left out.
std::vector<int> occurrence_days(std::uint16_t code, int year, int month);

}  // namespace kelm::accountant
