// kelm-ical: the iCalendar export and import of a data folder, run by kelm so
// that the organiser itself never loads the iCalendar library.
//   kelm-ical export DATA          the book as one iCalendar text on standard output
//   kelm-ical vdir DATA DIR        one .ics file per item in DIR
//   kelm-ical import DATA [--dry-run]
//                                  the iCalendar text on standard input added to the
//                                  book; prints "added skipped cut replaced no-room",
//                                  then one line per item skipped or cut
#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "interchange/ical.h"
#include "platform/files.h"

namespace {

int import(kelm::platform::Files& files, bool dry_run) {
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const kelm::interchange::ImportReport report = kelm::interchange::import_ics(files, text, dry_run);
    std::cout << report.added << ' ' << report.skipped << ' ' << report.cut << ' ' << report.replaced_characters << ' '
              << report.no_room << '\n';
    for (const std::string& note : report.notes) std::cout << note << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view verb = argc > 2 ? argv[1] : "";
    try {
        kelm::platform::Files files(argv[argc > 2 ? 2 : 0], {});
        if (verb == "export" && argc == 3) {
            std::cout << kelm::interchange::export_ics(files);
            return std::cout.flush() ? 0 : 1;
        }
        if (verb == "vdir" && argc == 4) {
            kelm::interchange::export_ics_vdir(files, argv[3]);
            return 0;
        }
        if (verb == "import" && (argc == 3 || (argc == 4 && std::string_view(argv[3]) == "--dry-run")))
            return import(files, argc == 4);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelm: %s\n", e.what());
        return 1;
    }
    std::fputs("usage: kelm-ical export DATA | vdir DATA DIR | import DATA [--dry-run]\n", stderr);
    return 2;
}
