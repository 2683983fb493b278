// SPDX-License-Identifier: MIT
#include "shell/switchboard.h"

#include "console/console.h"
#include "shell/help.h"

namespace kelm::shell {

using console::Module;
using console::SubScreen;

// Keeps which module is current and where each module resumes, so that the main loop can ask
// current_screen what to open after a screen has called module_switch and returned.
void Switchboard::module_switch(console::ScreenCode code) {
    m_con.set_num_lock(false);
    if (code.module != m_con.current_module()) {
        if (m_con.current_module() != Module::kMenu) m_con.dim_window();
        m_con.set_current_module(code.module);
        m_con.select_page(console::number_of(code.module) > 1 ? 1 : 0);
    }
    SubScreen& resume = m_resume[static_cast<std::size_t>(console::number_of(code.module))];
    if (code.sub != SubScreen::kResume) resume = code.sub;
    // A module with no state yet, on a first visit or after reset_resume_states, starts at kFirst;
    // a request for kResume otherwise leaves the stored state alone.
    if (resume == SubScreen::kResume) resume = SubScreen::kFirst;
    m_con.set_current_colour(m_con.settings().module_colour(code.module));
}

void Switchboard::show_help() { m_help.show(); }

Module Switchboard::current_module() const { return m_con.current_module(); }

console::ScreenCode Switchboard::current_screen() const {
    const Module module = current_module();
    return {module, resume_state(module)};
}

}  // namespace kelm::shell
