// The machine the organiser runs on: a text screen, a keyboard that can be
// polled, the clock, a printer and files. The terminal implementation is what
// users run; the test implementation scripts keys and sets the clock.
#pragma once

#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/screen.h"

namespace kelm::platform {

struct DateTime {
    int year = 1985;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual TextScreen& screen() = 0;
    virtual Files& files() = 0;

    // Shows the screen, then waits up to timeout_ms (negative: without limit)
    // for a key; nothing when the time ran out or a hang-up arrived.
    virtual std::optional<int> poll_key(int timeout_ms) = 0;

    // True once the terminal hung up or the program was asked to terminate.
    virtual bool hangup_requested() = 0;

    virtual DateTime now() = 0;

    // Shows the screen and sleeps; used between repetitions of the alarm.
    virtual void pause_ms(int ms) = 0;

    // Appends to the printer; flush_printer is called when print mode goes off.
    virtual void print(std::string_view bytes) = 0;
    virtual void flush_printer() = 0;

    // A terminal cannot switch Num Lock; the state is only recorded.
    void set_num_lock(bool on) { m_num_lock = on; }
    bool num_lock() const { return m_num_lock; }

private:
    bool m_num_lock = false;
};

}  // namespace kelm::platform
