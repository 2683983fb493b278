// SPDX-License-Identifier: MIT
// Typed values: a date, a time, an amount or a number read through a field at
// the cursor and parsed; an empty or cancelled field gives the neutral value.
#pragma once

#include <cstdint>

#include "calendar/dates.h"
#include "calendar/fields.h"

namespace kelm::console {

class Console;

// Reads a date into the viewed date; 0 and no change for an empty entry.
calendar::PackedDate read_date(Console& con, calendar::ViewedDate& v);
std::int16_t read_time(Console& con);
// Fills the amount; returns 2 when a T was typed, else 0.
int read_amount(Console& con, calendar::Amount& a);
std::int16_t read_number(Console& con);
// A number of 1..maximum, 0 for anything else.
int read_bounded_number(Console& con, int maximum);

}  // namespace kelm::console
