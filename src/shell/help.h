// The text screens around the modules: the start-up screen, the paged
// introduction from INTRO.MRT, and help for the current screen from its
// KELMmn.HLP file, shown in the Note Pad's window.
#pragma once

#include <cstddef>

namespace kelm::shell {

struct Context;
class Switchboard;

class Help {
public:
    explicit Help(Context& ctx) : m_ctx(ctx) {}

    // Help for the current module and its resume state; the caller returns to the
    // main loop afterwards so its screen is drawn again.
    void show();

    // The start-up screen, on the 40-column screen before the configuration is read.
    void show_startup_screen();

    // The paged introduction; text_capacity is the notepad buffer's size, which it borrows.
    void show_introduction(std::size_t text_capacity);

private:
    Context& m_ctx;
};

}  // namespace kelm::shell
