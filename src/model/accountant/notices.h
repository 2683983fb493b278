// SPDX-License-Identifier: MIT
// What the appointment book must tell the user at the moment it happens. The
// book reports through this interface; the screens show the message and wait
// for a key, and a program without a screen may simply go on.
#pragma once

namespace kelm::accountant {

class BookNotices {
public:
    virtual ~BookNotices() = default;
    // A day has more items than the day table holds: this many stay in the
    // month, told once each time the day is taken out.
    virtual void day_table_full(int left_out) = 0;
    // The month book had no room for this many instances of perpetual items
    // (or a completion's marker): told once per expansion.
    virtual void month_full_of_instances(int left_out) = 0;
};

// For a program without a screen: nobody to tell, the book goes on as the organiser's does.
class SilentNotices : public BookNotices {
public:
    void day_table_full(int) override {}
    void month_full_of_instances(int) override {}
};

}  // namespace kelm::accountant
