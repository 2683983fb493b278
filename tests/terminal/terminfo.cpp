// SPDX-License-Identifier: MIT
// Reading a terminal type's key sequences from its terminfo entry; kept apart
// because <term.h> defines macros with common names.
#include <string>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace kelm::test {

std::string terminfo_string(const std::string& term, const char* capability) {
    TERMINAL* saved = cur_term;
    int error = 0;
    if (setupterm(term.c_str(), -1, &error) != OK) {
        set_curterm(saved);
        return {};
    }
    TERMINAL* loaded = cur_term;
    const char* value = tigetstr(capability);
    std::string out = (value && value != reinterpret_cast<const char*>(-1)) ? value : "";
    set_curterm(saved);
    del_curterm(loaded);
    return out;
}

}  // namespace kelm::test
