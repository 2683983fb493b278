// SPDX-License-Identifier: MIT
#include "support/harness.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#ifndef KELM_SOURCE_DIR
// Runs the organiser on a thread of its own over a temporary folder, while the test feeds it keys
// and clock times and reads the screen as text. The constructor builds the platform and then the
// organiser on it; start() reads the settings and launches the thread. Input methods end in
// settle(), and quit() or the destructor joins the thread.
#define KELM_SOURCE_DIR "."
#endif

namespace kelm::test {

Harness::Harness(HarnessOptions options) {
    // The fallback source folder "." is relative, so the data folder is then looked up from the
    // working directory.
    std::filesystem::path support = options.shipped_support_files ? std::filesystem::path(KELM_SOURCE_DIR) / "data"
                                                                  : std::filesystem::path();
    platform::SystemCalls& calls = options.calls ? *options.calls : platform::SystemCalls::real();
    m_platform = std::make_unique<TestPlatform>(platform::Files(m_folder.path(), support, calls));
    m_organiser = std::make_unique<shell::Organiser>(*m_platform);
}

Harness::~Harness() {
    // Destroying a joinable thread would end the process, and the thread uses members about to go.
    if (m_thread.joinable()) {
        m_platform->shut_down();
        m_thread.join();
    }
}

void Harness::write_config(const console::DisplaySettings& settings) {
    const console::DisplaySettings::Image image = settings.image();
    write_file("CONFIG.MRT", std::vector<std::uint8_t>(image.begin(), image.end()));
}

void Harness::write_readable_config(int columns) { write_config(console::readable_settings(columns)); }

void Harness::start() {
    // kelm.toml as the program reads it before its screen opens.
    m_organiser->use_settings(settings::read_settings(dir()));
    m_thread = std::thread([this] {
        try {
            m_status = m_organiser->run();
        } catch (const TestShutdown&) {
            m_status = -2;
        }
        // Set after m_status, so the result is stored before the end is announced.
        m_finished = true;
        m_platform->mark_finished();
    });
    settle();
}

// With one notice before and two after, this presses Enter twice, types the date and presses Enter
// four times.
void Harness::start_at_menu(std::string_view date, CutNotices notices) {
    start();
    for (int i = 0; i < notices.before; ++i) press(key::kEnter);
    press(key::kEnter);
    type(date);
    press(key::kEnter);
    press(key::kEnter);
    for (int i = 0; i < notices.after; ++i) press(key::kEnter);
    settle();
}

void Harness::type(std::string_view text) {
    // The cast keeps bytes from 0x80 up positive: 0x82 is pushed as 130, not -126.
    for (char c : text) m_platform->push_key(static_cast<unsigned char>(c));
    settle();
}

void Harness::press(int key) {
    m_platform->push_key(key);
    settle();
}

void Harness::press(std::initializer_list<int> keys) {
    // All keys are queued before the one settle(), unlike separate presses.
    for (int k : keys) m_platform->push_key(k);
    settle();
}

void Harness::set_clock(int hour, int minute, int year, int month, int day) {
    m_platform->set_clock({year, month, day, hour, minute, 0, 0});
    settle();
}

void Harness::quit() {
    // Stops pressing Esc once the run has finished; the join then leaves nothing for the
    // destructor to shut down.
    for (int i = 0; i < 8 && !m_finished; ++i) press(key::kEsc);
    if (m_thread.joinable()) m_thread.join();
}

// A negative page stands for the one being shown, looked up again for each cell.
int Harness::page_or_shown(int page) { return page < 0 ? screen().shown_page() : page; }

std::string Harness::row(int r, int page) { return text(0, r, screen().columns(), page); }

std::string Harness::text(int col, int r, int length, int page) {
    std::string s;
    for (int c = col; c < col + length; ++c) s += static_cast<char>(screen().cell(page_or_shown(page), {c, r}).ch);
    return s;
}

std::uint8_t Harness::attr(int col, int r, int page) { return screen().cell(page_or_shown(page), {col, r}).attr; }

std::string Harness::dump(int page) {
    std::ostringstream out;
    for (int r = 0; r < platform::TextScreen::kRows; ++r) out << '|' << row(r, page) << "|\n";
    return out.str();
}

}  // namespace kelm::test
