// SPDX-License-Identifier: MIT
// CONFIG.MRT: read once at start-up into the display settings, which fixes
// the column count, dimming and the video mode.
#pragma once

namespace kelm::console {
class Console;
}
namespace kelm::storage {
class Storage;
}

namespace kelm::shell {

void read_configuration(console::Console& con, storage::Storage& files);

}  // namespace kelm::shell
