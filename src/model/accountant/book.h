// SPDX-License-Identifier: MIT
// The appointment book's data for one run: the perpetual items, the loaded
// month with its day table, and the alarm's item.
#pragma once

#include "model/accountant/alarm.h"
#include "model/accountant/month_book.h"
#include "model/accountant/perpetuals.h"

namespace kelm::accountant {

struct AppointmentBook {
    PerpetualTable perpetuals;
    MonthBook month;
    Alarm alarm;
};

}  // namespace kelm::accountant
