// The machine the organiser runs on: a text screen, a keyboard that can be
// polled, the clock, a printer and files. The terminal implementation is what
// users run; the test implementation scripts keys and sets the clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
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
    // for a key; nothing when the time ran out or a hang-up arrived. With a
    // timeout of 0 it only looks for a key and leaves the screen to the next wait.
    virtual std::optional<int> poll_key(int timeout_ms) = 0;

    // True once the terminal hung up or the program was asked to terminate.
    virtual bool hangup_requested() = 0;

    virtual DateTime now() = 0;

    // Shows the screen and sleeps; used between repetitions of the alarm.
    virtual void pause_ms(int ms) = 0;

    // Appends to the printer; flush_printer writes what was printed to
    // PRINTER.TXT, or says why it could not.
    virtual void print(std::string_view bytes) = 0;
    virtual std::optional<Failure> flush_printer() = 0;

    // Gives a listing to the print command (platform/process.h); nothing when
    // it took it, else why not.
    virtual std::optional<Failure> run_print_command(const std::vector<std::string>& words, std::string_view listing);
    // Starts a command that is not waited for (the alarm command).
    virtual void start_command(const std::vector<std::string>& words);

    // A terminal cannot switch Num Lock; the state is only recorded.
    void set_num_lock(bool on) { m_num_lock = on; }
    bool num_lock() const { return m_num_lock; }

private:
    bool m_num_lock = false;
};

}  // namespace kelm::platform
