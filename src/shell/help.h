// SPDX-License-Identifier: MIT
// The text screens around the modules: the start-up screen, the paged
// introduction from INTRO.MRT, and help for the current screen from its
// KELMmn.HLP file, shown in the Note Pad's window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "console/screen_code.h"

namespace kelm::console {
class Console;
}
namespace kelm::storage {
class Storage;
}

namespace kelm::shell {

class Switchboard;

// The name field of the help file for a screen: "KELM00  HLP" at the function
// menu, "KELM14  HLP" for the appointment book's day list.
std::string help_file_name(console::ScreenCode screen);

class Help {
public:
    static constexpr std::size_t kBufferSize = 700;
    static constexpr int kWindowLines = 15;
    static constexpr int kWindowWidth = 40;
    static constexpr int kIntroPageLines = 24;

    Help(console::Console& con, storage::Storage& storage, const Switchboard& switchboard)
        : m_con(con), m_storage(storage), m_switchboard(switchboard) {}

    // Help for the current module and its resume state; the caller returns to the
    // main loop afterwards so its screen is drawn again.
    void show();

    // The start-up screen, on the 40-column screen before the configuration is read.
    void show_startup_screen();

    // The paged introduction; text_capacity is the notepad buffer's size, which it borrows.
    void show_introduction(std::size_t text_capacity);

private:
    void show_help_text(std::span<const std::uint8_t> text);
    // One page of the introduction from text[pos]; returns where the next page starts.
    std::size_t show_introduction_page(std::span<const std::uint8_t> text, std::size_t pos);

    console::Console& m_con;
    storage::Storage& m_storage;
    const Switchboard& m_switchboard;
    std::array<std::uint8_t, kBufferSize> m_buffer{};
};

}  // namespace kelm::shell
