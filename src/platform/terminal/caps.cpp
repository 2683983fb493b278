// SPDX-License-Identifier: MIT
// Kept apart from the rest of the terminal because <term.h> defines macros
// with common names (columns, lines, bell ...).
#include "platform/terminal/caps.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/keys.h"

namespace kelm::platform {

namespace {

// A capability's string without its padding ($<5>), which no terminal of
// today needs; empty where the description has none.
std::string without_padding(const char* value) {
    if (!value || value == reinterpret_cast<const char*>(-1)) return {};
    std::string out;
    for (std::string_view s(value); !s.empty();) {
        if (s.starts_with("$<")) {
            const std::size_t end = s.find('>');
            if (end != std::string_view::npos) {
                s.remove_prefix(end + 1);
                continue;
            }
        }
        out += s.front();
        s.remove_prefix(1);
    }
    return out;
}

std::string string_cap(const char* name) { return without_padding(tigetstr(name)); }

// A parametrised capability as a function of its arguments; empty where the
// description has none. Each expansion is kept, so that the output, which
// weighs several moves for every change, expands a string only once.
template <typename... Args>
std::function<std::string(Args...)> parametrised(const char* name) {
    const std::string format = string_cap(name);
    if (format.empty()) return {};
    auto expanded = std::make_shared<std::unordered_map<std::uint64_t, std::string>>();
    return [format, expanded](Args... args) {
        std::uint64_t key = 0;
        ((key = key << 16 | static_cast<std::uint16_t>(args)), ...);
        auto [it, added] = expanded->try_emplace(key);
        if (added) it->second = without_padding(tiparm(format.c_str(), args...));
        return it->second;
    };
}

// The fewest bytes a parametrised string can expand to, whatever its
// arguments: its text outside conditionals, and a digit for each number
// printed there. Padding, and whatever is not sure to be printed, count nothing.
std::size_t shortest_expansion(std::string_view format) {
    std::size_t bytes = 0;
    int depth = 0;  // inside %? ... %;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "$<") == 0) {
            const std::size_t end = format.find('>', i);
            if (end == std::string_view::npos) break;
            i = end;
        } else if (format[i] != '%') {
            if (depth == 0) ++bytes;
        } else if (++i < format.size()) {
            const char op = format[i];
            if (op == ':' || op == '.' || op == '#' || op == ' ' || (op >= '0' && op <= '9')) {
                i = format.find_first_of("doxXsc", i);  // flags, width or precision: %.0d may print nothing
                if (i == std::string_view::npos) break;
                continue;
            }
            if (op == '?') ++depth;
            if (op == ';' && depth > 0) --depth;
            if (op == '\'') i = format.find('\'', i + 1);  // a character constant %'c'
            if (op == '{') i = format.find('}', i);
            if (op == 'p' || op == 'P' || op == 'g') ++i;  // its parameter or variable
            if (i == std::string_view::npos) break;
            if (depth == 0 && (op == '%' || op == 'd')) ++bytes;
        }
    }
    return bytes;
}

// ANSI colour order to the older setf/setb order (blue and red swapped).
int adapter_order(int ansi) { return (ansi & 10) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

std::function<std::string(int)> colour_cap(const char* ansi_name, const char* adapter_name) {
    if (auto ansi = parametrised<int>(ansi_name)) return ansi;
    if (auto adapter = parametrised<int>(adapter_name))
        return [adapter](int colour) { return adapter(adapter_order(colour)); };
    return {};
}

struct NamedKey {
    const char* capability;
    int code;
};

// clang-format off
constexpr NamedKey kFunctionKeys[] = {
    {"kf1", key::kF1}, {"kf2", key::kF2}, {"kf3", key::kF3}, {"kf4", key::kF4}, {"kf5", key::kF5},
    {"kf6", key::kF6}, {"kf7", key::kF7}, {"kf8", key::kF8}, {"kf9", key::kF9}, {"kf10", key::kF10},
};
constexpr NamedKey kNamedKeys[] = {
    {"khome", key::kHome}, {"ka1", key::kHome}, {"kcuu1", key::kUp}, {"kpp", key::kPgUp}, {"ka3", key::kPgUp},
    {"kcub1", key::kLeft}, {"kcuf1", key::kRight}, {"kend", key::kEnd}, {"kc1", key::kEnd},
    {"kcud1", key::kDown}, {"knp", key::kPgDn}, {"kc3", key::kPgDn}, {"kich1", key::kIns}, {"kdch1", key::kDel},
    {"kbs", key::kBackspace}, {"kent", key::kEnter},
};

// Keypad keys in application mode, and Alt+digit for the function keys that
// desktop terminals keep for themselves. They win over the description's
// other keys on the same bytes (the keypad's "1" rather than its "lower
// left"), but not over its function keys: a VT100 has no F5 to F10 of its
// own, and its description gives keys of the keypad for them.
const KeyString kKeypadAndAltKeys[] = {
    {"\033Op", '0'}, {"\033Oq", '1'}, {"\033Or", '2'}, {"\033Os", '3'}, {"\033Ot", '4'},
    {"\033Ou", '5'}, {"\033Ov", '6'}, {"\033Ow", '7'}, {"\033Ox", '8'}, {"\033Oy", '9'},
    {"\033On", '.'}, {"\033Ok", '+'}, {"\033Om", '-'}, {"\033Oj", '*'}, {"\033Oo", '/'},
    {"\033OM", key::kEnter}, {"\033OX", '='},
    {"\0331", key::kF1}, {"\0332", key::kF2}, {"\0333", key::kF3}, {"\0334", key::kF4},
    {"\0335", key::kF5}, {"\0336", key::kF6}, {"\0337", key::kF7}, {"\0338", key::kF8},
    {"\0339", key::kF9}, {"\0330", key::kF10},
};
// clang-format on

// The strings by their terminfo names.
// clang-format off
constexpr std::pair<std::string ControlStrings::*, const char*> kDrawStrings[] = {
    {&ControlStrings::clear, "clear"}, {&ControlStrings::home, "home"}, {&ControlStrings::cr, "cr"},
    {&ControlStrings::cuf1, "cuf1"}, {&ControlStrings::cub1, "cub1"}, {&ControlStrings::cud1, "cud1"},
    {&ControlStrings::cuu1, "cuu1"}, {&ControlStrings::sgr0, "sgr0"}, {&ControlStrings::op, "op"},
    {&ControlStrings::bold, "bold"}, {&ControlStrings::rev, "rev"}, {&ControlStrings::smacs, "smacs"},
    {&ControlStrings::rmacs, "rmacs"},
};
constexpr std::pair<std::function<std::string(int)> ControlStrings::*, const char*> kDrawMoves[] = {
    {&ControlStrings::cuf, "cuf"}, {&ControlStrings::cub, "cub"},
    {&ControlStrings::cud, "cud"}, {&ControlStrings::cuu, "cuu"}, {&ControlStrings::ech, "ech"},
};
constexpr std::pair<std::string TerminalCaps::*, const char*> kModeStrings[] = {
    {&TerminalCaps::smcup, "smcup"}, {&TerminalCaps::rmcup, "rmcup"}, {&TerminalCaps::smkx, "smkx"},
    {&TerminalCaps::rmkx, "rmkx"}, {&TerminalCaps::cnorm, "cnorm"}, {&TerminalCaps::bel, "bel"},
    {&TerminalCaps::enacs, "enacs"}, {&TerminalCaps::acsc, "acsc"},
};
// clang-format on

std::string term_name() {
    const char* term = std::getenv("TERM");
    return term && *term ? term : "";
}

}  // namespace

Expected<TerminalCaps> load_terminal_caps() {
    const std::string name = term_name();
    if (name.empty()) return Failure{0, "TERM is not set; set it to your terminal's type (such as xterm-256color)."};
    int status = 0;
    if (setupterm(name.c_str(), STDOUT_FILENO, &status) != OK)
        return Failure{0, "the terminal type \"" + name + "\" is not known here; set TERM to your terminal's type."};
    TerminalCaps caps;
    ControlStrings& d = caps.draw;
    d.cup = parametrised<int, int>("cup");
    d.cup_shortest = shortest_expansion(string_cap("cup"));
    if (!d.cup || tigetflag("hc") > 0)
        return Failure{0, "the terminal type \"" + name + "\" cannot place the cursor, which Kelm needs."};
    for (auto [member, cap] : kDrawStrings) d.*member = string_cap(cap);
    for (auto [member, cap] : kDrawMoves) d.*member = parametrised<int>(cap);
    d.setaf = colour_cap("setaf", "setf");
    d.setab = colour_cap("setab", "setb");
    d.margin_wraps = tigetflag("am") > 0;
    d.newline_glitch = tigetflag("xenl") > 0;
    d.bce = tigetflag("bce") > 0;
    for (auto [member, cap] : kModeStrings) caps.*member = string_cap(cap);
    caps.colours = d.setaf && d.setab ? tigetnum("colors") : 0;
    caps.rows = tigetnum("lines");
    caps.cols = tigetnum("cols");
    auto add_key = [&caps](const char* capability, int code) {
        std::string bytes = string_cap(capability);
        if (!bytes.empty()) caps.keys.push_back({std::move(bytes), code});
    };
    for (const NamedKey& k : kNamedKeys) add_key(k.capability, k.code);
    for (const KeyString& k : kKeypadAndAltKeys) caps.keys.push_back(k);
    for (const NamedKey& k : kFunctionKeys) add_key(k.capability, k.code);
    // Older descriptions name the tenth function key F0.
    if (string_cap("kf10").empty()) add_key("kf0", key::kF10);
    return caps;
}

}  // namespace kelm::platform
