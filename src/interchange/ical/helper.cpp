#include "interchange/ical/helper.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "interchange/ical/ical.h"
#include "platform/exit_status.h"
#include "platform/files.h"

namespace kelm::interchange {

namespace {

namespace exit_status = platform::exit_status;

int import(platform::Files& files, bool dry_run) {
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    std::cout << report_as_lines(import_ics(files, text, dry_run));
    return std::cout.flush() ? exit_status::kDone : exit_status::kFailed;
}

}  // namespace

int run_ical_helper_program(int argc, char** argv) {
    const std::string_view verb = argc > 2 ? argv[1] : "";
    try {
        platform::Files files(argv[argc > 2 ? 2 : 0], {});
        if (verb == "export" && argc == 3) {
            std::cout << export_ics(files);
            return std::cout.flush() ? exit_status::kDone : exit_status::kFailed;
        }
        if (verb == "vdir" && argc == 4) {
            export_ics_vdir(files, argv[3]);
            return exit_status::kDone;
        }
        if (verb == "import" && (argc == 3 || (argc == 4 && std::string_view(argv[3]) == "--dry-run")))
            return import(files, argc == 4);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelm: %s\n", e.what());
        return exit_status::kFailed;
    }
    std::fputs("usage: kelm-ical export DATA | vdir DATA DIR | import DATA [--dry-run]\n", stderr);
    return exit_status::kUsage;
}

}  // namespace kelm::interchange
