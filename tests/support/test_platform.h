// SPDX-License-Identifier: MIT
// The test platform: scripted keys, a clock the test sets, a temporary data
// folder and the printer captured. The organiser runs on its own thread; the
// test types, waits until the program waits for the next key, and looks.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelm::test {

// Thrown into the organiser's thread when a test ends while it still runs.
struct TestShutdown {};

class TestPlatform : public platform::Platform {
public:
    explicit TestPlatform(platform::Files files) : m_files(std::move(files)) {}

    platform::TextScreen& screen() override { return m_screen; }
    platform::Files& files() override { return m_files; }
    std::optional<int> poll_key(int timeout_ms) override;
    bool hangup_requested() override;
    platform::DateTime now() override;
    void pause_ms(int ms) override;
    void print(std::string_view bytes) override;
    std::optional<platform::Failure> flush_printer() override;
    // Commands are recorded, never run; the print command ends at once with the answer set.
    void start_print_command(const std::vector<std::string>& words, std::string text) override;
    void start_command(const std::vector<std::string>& words) override;

    // --- the test's side -----------------------------------------------------
    void push_key(int key);
    void set_clock(const platform::DateTime& now);
    void hang_up();
    void shut_down();
    void mark_finished();
    // Waits until the program waits for a key with none left, or has ended.
    void settle();
    std::string printed();
    int pauses() const { return m_pauses; }
    std::size_t keys_left();
    struct Command {
        std::vector<std::string> words;
        std::string input;  // what the print command was given; the alarm command gets nothing
    };
    std::vector<Command> commands();
    // The print command's answer from now on: nothing for success, else why not.
    void set_print_command_answer(std::optional<platform::Failure> answer);

private:
    void wait_for_event(std::unique_lock<std::mutex>& lock);

    platform::TextScreen m_screen;
    platform::Files m_files;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<int> m_keys;
    platform::DateTime m_now{1985, 3, 15, 10, 0, 0, 0};
    std::uint64_t m_clock_generation = 0;
    bool m_waiting = false;
    bool m_finished = false;
    bool m_shutdown = false;
    bool m_hangup = false;
    int m_pauses = 0;
    std::string m_printer;
    std::string m_printed;
    std::vector<Command> m_commands;
    std::optional<platform::Failure> m_print_command_answer;
};

}  // namespace kelm::test
