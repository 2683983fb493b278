/*
 * Stands in for a module's screen with a bare title, then reads keys until one leads to the menu,
 * to help or to another module; other keys are ignored.
 */
#include "shell/placeholder.h"

#include "platform/keys.h"
#include "shell/help.h"

namespace kelm::shell {

void run_placeholder_screen(Context& ctx, std::string_view title, int window_lines) {
    console::Console& con = ctx.console;
    const int module = con.current_module();
    for (int line = window_lines - 1; line >= 0; --line) con.clear_window_line(line);
    con.go_to_in_window(0, 0);
    con.print_string(title);
    con.set_legend_line2("");
    con.show_legends(0);
    for (;;) {
        con.go_to_in_window(0, 1);
        const int k = con.read_key();
        if (k == key::kEsc) return ctx.switchboard.module_switch(0);
        if (k == key::kF10) return ctx.help.show();
        // The current module's own key is ignored. The code relies on consecutive key codes: the
        // third key gives (2 + 1) * 16 = 48, module 3 above four zero bits.
        if (k >= key::kF1 && k <= key::kF4 && k - key::kF1 + 1 != module)
            return ctx.switchboard.module_switch((k - key::kF1 + 1) * 16);
    }
}

}  // namespace kelm::shell
