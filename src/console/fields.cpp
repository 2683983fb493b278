// SPDX-License-Identifier: MIT
#include "console/fields.h"

#include "console/console.h"

namespace kelm::console {

// Hands the text of a console field straight to a calendar parser, so the meaning of odd or empty
// input is settled there. The number given to read_field goes with the kind of value: 11 for a
// date, 10 for a time, 15 for the rest.
calendar::PackedDate read_date(Console& con, calendar::ViewedDate& v) {
    return calendar::parse_date(con.read_field(11), v, con.date_order());
}

std::int16_t read_time(Console& con) { return calendar::parse_time(con.read_field(10)); }

int read_amount(Console& con, calendar::Amount& a) { return calendar::parse_amount(con.read_field(15), a); }

std::int16_t read_number(Console& con) { return calendar::leading_number(con.read_field(15)); }

int read_bounded_number(Console& con, int maximum) { return calendar::bounded_number(con.read_field(15), maximum); }

}  // namespace kelm::console
