#include "shell/help.h"

#include "shell/context.h"

namespace kelm::shell {

void Help::show() {
    console::Console& con = m_ctx.console;
    con.dim_window();
    con.draw_frame();
}

void Help::show_startup_screen() {
    console::Console& con = m_ctx.console;
    con.set_video_mode(1);
    con.settings()[console::DisplaySettings::kFrameColour] = 0x4F;
    con.dim_window();
}

void Help::show_introduction(std::size_t) {}

}  // namespace kelm::shell
