// SPDX-License-Identifier: MIT
#include "support/test_platform.h"

#include <fstream>

#include "platform/printer.h"

namespace kelm::test {

// Called with the mutex held, which the wait gives up while it sleeps. Setting m_waiting and
// notifying is what releases settle on the test's thread.
void TestPlatform::wait_for_event(std::unique_lock<std::mutex>& lock) {
    // A count, not the time itself, is compared, so setting the clock to the same time still wakes
    // the organiser.
    const std::uint64_t generation = m_clock_generation;
    m_waiting = true;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return !m_keys.empty() || m_shutdown || m_hangup || m_clock_generation != generation; });
    m_waiting = false;
    if (m_shutdown) throw TestShutdown{};
}

std::optional<int> TestPlatform::poll_key(int timeout_ms) {
    std::unique_lock lock(m_mutex);
    if (m_shutdown) throw TestShutdown{};
    // The length of the timeout is not measured: 0 returns at once, and another value waits for an
    // event. A clock change without a key then gives nullopt, as if the time had run out.
    if (m_keys.empty() && timeout_ms != 0 && !m_hangup) wait_for_event(lock);
    if (m_keys.empty()) return std::nullopt;
    const int key = m_keys.front();
    m_keys.pop_front();
    return key;
}

bool TestPlatform::hangup_requested() {
    std::lock_guard lock(m_mutex);
    return m_hangup;
}

platform::DateTime TestPlatform::now() {
    std::lock_guard lock(m_mutex);
    return m_now;
}

void TestPlatform::pause_ms(int) {
    std::unique_lock lock(m_mutex);
    ++m_pauses;
    // A queued key cuts the pause short and stays queued for poll_key.
    if (m_keys.empty() && !m_hangup) wait_for_event(lock);
}

void TestPlatform::print(std::string_view bytes) { m_printer += bytes; }

std::optional<platform::Failure> TestPlatform::flush_printer() {
    std::optional<platform::Failure> problem = platform::append_to_printer_file(m_files.data_dir(), m_printer);
    std::lock_guard lock(m_mutex);
    // The text moves on to m_printed even when the append reports a problem, so printed() still
    // shows it.
    m_printed += m_printer;
    m_printer.clear();
    return problem;
}

void TestPlatform::start_print_command(const std::vector<std::string>& words, std::string text) {
    std::lock_guard lock(m_mutex);
    m_commands.push_back({words, std::move(text)});
    // The command has ended before this call returns, with the answer set at that moment.
    m_print_ended = platform::PrintEnded{m_print_command_answer};
}

void TestPlatform::start_command(const std::vector<std::string>& words) {
    std::lock_guard lock(m_mutex);
    m_commands.push_back({words, {}});
}

std::vector<TestPlatform::Command> TestPlatform::commands() {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void TestPlatform::set_print_command_answer(std::optional<platform::Failure> answer) {
    std::lock_guard lock(m_mutex);
    m_print_command_answer = std::move(answer);
}

void TestPlatform::push_key(int key) {
    std::lock_guard lock(m_mutex);
    m_keys.push_back(key);
    m_waiting = false;
    m_cv.notify_all();
}

void TestPlatform::set_clock(const platform::DateTime& now) {
    std::lock_guard lock(m_mutex);
    m_now = now;
    ++m_clock_generation;
    // No key is queued here, so without this settle could return on the old wait, before the
    // organiser has seen the new time.
    m_waiting = false;
    m_cv.notify_all();
}

void TestPlatform::hang_up() {
    std::lock_guard lock(m_mutex);
    m_hangup = true;
    m_waiting = false;
    m_cv.notify_all();
}

void TestPlatform::shut_down() {
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    m_cv.notify_all();
}

void TestPlatform::mark_finished() {
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_cv.notify_all();
}

void TestPlatform::settle() {
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough: the organiser may have taken the last key and still be working
    // on it. m_waiting turns true again only at its next wait.
    m_cv.wait(lock, [&] { return m_finished || (m_waiting && m_keys.empty()); });
}

std::size_t TestPlatform::keys_left() {
    std::lock_guard lock(m_mutex);
    return m_keys.size();
}

std::string TestPlatform::printed() {
    std::lock_guard lock(m_mutex);
    return m_printed + m_printer;
}

}  // namespace kelm::test
