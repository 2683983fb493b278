// A module screen that is not built yet: its window with its name, and the
// keys every screen shares (F1 to F4, Esc, F10).
#pragma once

#include <string_view>

#include "shell/context.h"

namespace kelm::shell {

void run_placeholder_screen(Context& ctx, std::string_view title, int window_lines);

}  // namespace kelm::shell
