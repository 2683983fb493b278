// SPDX-License-Identifier: MIT
#include "platform/platform.h"

#include "platform/process.h"

namespace kelm::platform {

// Runs one print command at a time and keeps its outcome until asked for. begin_print_command
// fills m_print; once the command has ended, advance_print_command swaps it for m_print_ended,
// which print_command_ended hands over.
Platform::Platform() = default;

Platform::~Platform() = default;

void Platform::start_print_command(const std::vector<std::string>& words, std::string text) {
    begin_print_command(words, std::move(text));
    end_print_command(kPrintTimeLimitMs);
}

void Platform::begin_print_command(const std::vector<std::string>& words, std::string text) {
    end_print_command(0);
    // Drops the outcome of the command just ended, which would otherwise pass for the new one's.
    m_print_ended.reset();
    m_print = std::make_unique<RunningCommand>(words, std::move(text), kPrintTimeLimitMs);
    advance_print_command();
}

std::optional<PrintEnded> Platform::print_command_ended() {
    std::optional<PrintEnded> ended = std::move(m_print_ended);
    // A moved-from optional still holds a value, so without this the ending would be told twice.
    m_print_ended.reset();
    return ended;
}

void Platform::end_print_command(int ms) {
    if (!m_print) return;
    m_print->finish(ms);
    advance_print_command();
}

bool Platform::advance_print_command() {
    if (!m_print || !m_print->advance()) return false;
    m_print_ended = PrintEnded{m_print->failure()};
    m_print.reset();
    return true;
}

void Platform::start_command(const std::vector<std::string>& words) { start_detached(words); }

}  // namespace kelm::platform
