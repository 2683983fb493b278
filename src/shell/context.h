// What every module screen reaches: the console, the files, the switchboard
// that decides which screen runs next, and help.
#pragma once

#include <array>

#include "calendar/dates.h"
#include "console/console.h"
#include "storage/storage.h"

namespace kelm::shell {

// The pair (current module, its resume state) and today's date. Screens call
// module_switch and return; the main loop then opens the screen it names.
class Switchboard {
public:
    explicit Switchboard(console::Console& con) : m_con(con) {}

    // code = module x 16 + sub-screen; sub-screen 0 keeps the module's resume state.
    void module_switch(int code);

    int current_module() const { return m_con.current_module(); }
    int resume_state(int module) const { return m_resume[module]; }
    void reset_resume_states() { m_resume.fill(0); }

    calendar::PackedDate today() const { return m_today; }
    void set_today(calendar::PackedDate today) { m_today = today; }

private:
    console::Console& m_con;
    std::array<int, 5> m_resume{};
    calendar::PackedDate m_today = 0;
};

class Help;

struct Context {
    console::Console& console;
    storage::Storage& storage;
    Switchboard& switchboard;
    Help& help;
};

}  // namespace kelm::shell
