#include "platform/platform.h"

#include "platform/process.h"

namespace kelm::platform {

std::optional<Failure> Platform::run_print_command(const std::vector<std::string>& words, std::string_view listing) {
    return run_with_input(words, listing);
}

void Platform::start_command(const std::vector<std::string>& words) { start_detached(words); }

}  // namespace kelm::platform
