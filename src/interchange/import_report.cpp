#include "interchange/import_report.h"

#include <sstream>

namespace kelm::interchange {

std::string report_as_lines(const ImportReport& report) {
    std::ostringstream out;
    out << report.added << ' ' << report.skipped << ' ' << report.cut << ' ' << report.replaced_characters << ' '
        << report.no_room << '\n';
    for (const std::string& note : report.notes) out << note << '\n';
    return out.str();
}

ImportReport report_of_lines(std::string_view lines) {
    ImportReport report;
    std::istringstream in{std::string(lines)};
    in >> report.added >> report.skipped >> report.cut >> report.replaced_characters >> report.no_room;
    in.ignore(1);
    for (std::string line; std::getline(in, line);) report.notes.push_back(line);
    return report;
}

}  // namespace kelm::interchange
