// SPDX-License-Identifier: MIT
#include "console/screen_code.h"

#include "platform/keys.h"

namespace kelm::console {

// Tells whether a key leaves a screen and where it leads. F1 to F4 must have consecutive codes: F3
// gives 3, the Rolodisk, and inside the Rolodisk gives nothing.
std::optional<Leaving> leaving_key(int key, Module own, ScreenCode back) {
    if (key == key::kEsc) return Leaving{false, back};
    if (key == key::kF10) return Leaving{true, {}};
    if (key >= key::kF1 && key <= key::kF4) {
        const auto module = static_cast<Module>(key - key::kF1 + 1);
        if (module != own) return Leaving{false, resume(module)};
    }
    return std::nullopt;
}

}  // namespace kelm::console
