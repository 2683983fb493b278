// SPDX-License-Identifier: MIT
// The pair (current module, its resume state) and today's date. Screens call
// module_switch and return; the main loop then opens the screen it names.
#pragma once

#include <array>

#include "console/navigator.h"

namespace kelm::shell {

class Help;

class Switchboard : public console::Navigator {
public:
    Switchboard(console::Console& con, Help& help) : m_con(con), m_help(help) {}

    // Sub-screen kResume keeps the module's resume state.
    void module_switch(console::ScreenCode code) override;
    void show_help() override;
    calendar::PackedDate today() const override { return m_today; }

    console::Module current_module() const;
    // The screen the main loop opens for the current module.
    console::ScreenCode current_screen() const;
    console::SubScreen resume_state(console::Module module) const {
        return m_resume[static_cast<std::size_t>(console::number_of(module))];
    }
    void reset_resume_states() { m_resume.fill(console::SubScreen::kResume); }
    void set_today(calendar::PackedDate today) { m_today = today; }

private:
    console::Console& m_con;
    Help& m_help;
    std::array<console::SubScreen, console::kModuleCount> m_resume{};
    calendar::PackedDate m_today = 0;
};

}  // namespace kelm::shell
