// SPDX-License-Identifier: MIT
// The calendar's items for the sync: an item's content is its head record
// (a perpetual record, or a month record alone) after a mark of its kind,
// then its other records sorted, all as the 42 bytes the files hold.
#pragma once

#include <vector>

#include "model/accountant/record.h"
#include "sync/collection.h"

namespace kelm::sync {

Content calendar_content(const std::vector<accountant::Record>& records);
std::vector<accountant::Record> calendar_records(const Content& content);

}  // namespace kelm::sync
