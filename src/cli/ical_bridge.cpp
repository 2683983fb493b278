// SPDX-License-Identifier: MIT
#include "cli/ical_bridge.h"

#include <stdexcept>
#include <utility>

#include "cli/start.h"
#include "platform/process.h"

namespace kelm::cli {

// Puts the helper's path in front of the caller's words, feeds it the input and collects its
// output. Only a run that itself fails throws; a nonzero exit status is returned like any other,
// so the caller has to check it.
HelperResult run_ical_helper(const std::vector<std::string>& words, std::string_view input) {
    const std::string path = helper_path("kelm-ical").string();
    std::vector<std::string> command{path};
    command.insert(command.end(), words.begin(), words.end());
    platform::Expected<platform::Collected> ran =
        platform::run_collecting(command, input, platform::EndingSignals::kPassOn);
    if (!ran) throw std::runtime_error(ran.failure().reason);
    return {ran->status, std::move(ran->out)};
}

}  // namespace kelm::cli
