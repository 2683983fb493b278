/*
 * Runs a complete organiser on a thread of its own, over a test platform and a fresh data folder
 * that is removed when the session ends. Data files are written first, then start launches the
 * run; keys and clock changes reach the organiser's thread through the platform. Each of those
 * calls ends in settle, so on its return the organiser is waiting for input or has finished, and
 * the screen shows the outcome.
 */
#include "support/session.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#ifndef KELM_SOURCE_DIR
#define KELM_SOURCE_DIR "."
#endif

namespace kelm::test {

namespace {

std::filesystem::path make_temp_dir() {
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, the counter the sessions of
    // one process: 4321-0, then 4321-1.
    auto dir = std::filesystem::temp_directory_path() /
               ("kelm-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, and files left under the same name would turn up in the new
    // session.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

Session::Session(SessionOptions options) : m_dir(make_temp_dir()) {
    std::filesystem::path support = options.shipped_support_files ? std::filesystem::path(KELM_SOURCE_DIR) / "data"
                                                                  : std::filesystem::path();
    m_platform = std::make_unique<TestPlatform>(platform::Files(m_dir, support));
    m_organiser = std::make_unique<shell::Organiser>(*m_platform);
}

Session::~Session() {
    if (m_thread.joinable()) {
        // Ends a waiting organiser with TestShutdown so that join can return; destroying a thread
        // still joinable would terminate the program.
        m_platform->shut_down();
        m_thread.join();
    }
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void Session::write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(m_dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Session::write_file(const std::string& name, std::string_view text) {
    write_file(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool Session::has_file(const std::string& name) const { return std::filesystem::exists(m_dir / name); }

std::vector<std::uint8_t> Session::read_file(const std::string& name) const {
    std::ifstream in(m_dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Session::write_config(const std::array<std::uint16_t, 13>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        // Low byte first: 80 is 0x0050 and goes out as 50 00.
        bytes.push_back(w & 0xFF);
        bytes.push_back(w >> 8);
    }
    write_file("CONFIG.MRT", bytes);
}

void Session::write_readable_config(int columns) {
    auto words = kReadableConfig;
    words[3] = static_cast<std::uint16_t>(columns);
    write_config(words);
}

void Session::start() {
    m_thread = std::thread([this] {
        try {
            m_status = m_organiser->run();
        } catch (const TestShutdown&) {
            m_status = -2;
        }
        // Set before mark_finished, which releases settle: quit tests this flag as soon as settle
        // returns.
        m_finished = true;
        m_platform->mark_finished();
    });
    settle();
}

void Session::start_at_menu(std::string_view date) {
    start();
    press(key::kEnter);
    type(date);
    press(key::kEnter);
    press(key::kEnter);
    settle();
}

void Session::type(std::string_view text) {
    // Through unsigned char, byte 0xE9 becomes key 233; where char is signed it would be negative.
    for (char c : text) m_platform->push_key(static_cast<unsigned char>(c));
    settle();
}

void Session::press(int key) {
    m_platform->push_key(key);
    settle();
}

void Session::press(std::initializer_list<int> keys) {
    for (int k : keys) m_platform->push_key(k);
    settle();
}

void Session::set_clock(int hour, int minute, int year, int month, int day) {
    m_platform->set_clock({year, month, day, hour, minute, 0, 0});
    settle();
}

void Session::quit() {
    for (int i = 0; i < 8 && !m_finished; ++i) press(key::kEsc);
    if (m_thread.joinable()) m_thread.join();
}

// Page 0 is a real page, so a negative number stands for the shown one.
int Session::page_or_shown(int page) { return page < 0 ? screen().shown_page() : page; }

std::string Session::row(int r, int page) { return text(0, r, screen().columns(), page); }

std::string Session::text(int col, int r, int length, int page) {
    std::string s;
    for (int c = col; c < col + length; ++c) s += static_cast<char>(screen().cell(page_or_shown(page), {c, r}).ch);
    return s;
}

std::uint8_t Session::attr(int col, int r, int page) { return screen().cell(page_or_shown(page), {col, r}).attr; }

std::string Session::dump(int page) {
    std::ostringstream out;
    // The bars make blanks at the end of a row visible.
    for (int r = 0; r < platform::TextScreen::kRows; ++r) out << '|' << row(r, page) << "|\n";
    return out.str();
}

}  // namespace kelm::test
