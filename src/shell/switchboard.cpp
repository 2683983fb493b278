#include "shell/context.h"

namespace kelm::shell {

void Switchboard::module_switch(int code) {
    m_con.set_num_lock(false);
    const int module = (code / 16) % 16;
    const int sub_screen = code % 16;
    if (module != m_con.current_module()) {
        if (m_con.current_module() != 0) m_con.dim_window();
        m_con.set_current_module(module);
        m_con.select_page(module > 1 ? 1 : 0);
    }
    if (module <= 4) {
        if (sub_screen != 0) m_resume[module] = sub_screen;
        if (m_resume[module] == 0) m_resume[module] = 1;
    }
    m_con.set_current_colour(m_con.settings().module_colour(module <= 4 ? module : 0));
}

}  // namespace kelm::shell
