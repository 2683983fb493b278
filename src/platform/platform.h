// SPDX-License-Identifier: MIT
// The machine the organiser runs on: a text screen, a keyboard that can be
// polled, the clock, a printer and files. The terminal implementation is what
// users run; the test implementation scripts keys and sets the clock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace kelm::platform {

class RunningCommand;

// The longest a print command may take over a listing before it is ended.
constexpr int kPrintTimeLimitMs = 30'000;

// How a print command ended: nothing when it printed, else why not.
struct PrintEnded {
    std::optional<Failure> failure;
};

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
    Platform();
    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    virtual TextScreen& screen() = 0;
    virtual Files& files() = 0;

    // Shows the screen, then waits up to timeout_ms (negative: without limit)
    // for a key; nothing when the time ran out, a hang-up arrived or the print
    // command ended. With a timeout of 0 it only looks for a key and leaves
    // the screen to the next wait.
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

    // Gives a listing to the print command (platform/process.h) and returns at
    // once: the command runs while keys are read, for kPrintTimeLimitMs at
    // most. One runs at a time; a second start ends the first.
    virtual void start_print_command(const std::vector<std::string>& words, std::string text);
    // Once the command has ended, and once only: how (its failure, in words
    // that leave the command's name to the caller: "exit status 1", "not
    // found", "timed out"). Nothing while it runs or when none was started.
    virtual std::optional<PrintEnded> print_command_ended();
    // Waits up to ms for the print command, then ends it; how it ended is
    // then for print_command_ended to tell.
    virtual void end_print_command(int ms);
    // Starts a command that is not waited for (the alarm command).
    virtual void start_command(const std::vector<std::string>& words);

    // A terminal cannot switch Num Lock; the state is only recorded.
    void set_num_lock(bool on) { m_num_lock = on; }
    bool num_lock() const { return m_num_lock; }

protected:
    // The print command while it runs, for a platform's key wait to wait on
    // and advance; a platform without one runs it to its end at the start.
    std::unique_ptr<RunningCommand> m_print;
    std::optional<PrintEnded> m_print_ended;
    // Starts the print command without waiting for it.
    void begin_print_command(const std::vector<std::string>& words, std::string text);
    // Advances the print command after a wait; true when it has just ended.
    bool advance_print_command();

private:
    bool m_num_lock = false;
};

}  // namespace kelm::platform
