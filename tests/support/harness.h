// SPDX-License-Identifier: MIT
// A whole organiser on the test platform, in a fresh temporary data folder:
// the test writes data files, starts it, types keys, waits for it to settle
// and inspects the screen, the files and the printer.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/display_settings.h"
#include "platform/keys.h"
#include "shell/organiser.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace kelm::test {

struct HarnessOptions {
    // Use the files that ship in data/ as the support folder.
    bool shipped_support_files = false;
    // The system calls under the data folder; the machine's when none.
    platform::SystemCalls* calls = nullptr;
};

// Notices of cut files at start-up: before the first key for the files loaded
// first, after the introduction's question for the notepad and the month.
struct CutNotices {
    int before = 0;
    int after = 0;
};

class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // --- files -------------------------------------------------------------------
    const std::filesystem::path& dir() const { return m_folder.path(); }
    void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) { m_folder.write_file(name, bytes); }
    void write_file(const std::string& name, std::string_view text) { m_folder.write_file(name, text); }
    bool has_file(const std::string& name) const { return m_folder.has_file(name); }
    std::vector<std::uint8_t> read_file(const std::string& name) const { return m_folder.read_file(name); }
    void write_config(const console::DisplaySettings& settings);
    // The readable settings that ship, at 40 or 80 columns.
    void write_readable_config(int columns = 80);

    // --- running -------------------------------------------------------------------
    void start();
    // Starts and answers the start-up dialogue: any key, the date, no
    // introduction, and RETURN to each notice of a cut file.
    void start_at_menu(std::string_view date = "3/15/85", CutNotices notices = {});
    void type(std::string_view text);
    void press(int key);
    void press(std::initializer_list<int> keys);
    void settle() { m_platform->settle(); }
    void set_clock(int hour, int minute, int year = 1985, int month = 3, int day = 15);
    bool finished() const { return m_finished; }
    int exit_status() const { return m_status; }
    // Types Esc until the function menu is left, and waits for the end of the run.
    void quit();

    // --- looking ---------------------------------------------------------------------
    TestPlatform& platform() { return *m_platform; }
    shell::Organiser& organiser() { return *m_organiser; }
    platform::TextScreen& screen() { return m_platform->screen(); }
    // The characters of a row of the shown page (or of the given page).
    std::string row(int row, int page = -1);
    std::string text(int col, int row, int length, int page = -1);
    std::uint8_t attr(int col, int row, int page = -1);
    // The whole shown page, one line a row, for failure messages.
    std::string dump(int page = -1);
    std::string printed() { return m_platform->printed(); }

private:
    int page_or_shown(int page);

    TempFolder m_folder;
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<shell::Organiser> m_organiser;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};  // set by the organiser's thread, read by the test's
    int m_status = -1;
};

}  // namespace kelm::test
