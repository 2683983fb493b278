// SPDX-License-Identifier: MIT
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
    // Extraction stops before the newline that ends the counts; unless it is skipped, getline
    // would deliver an empty first note.
    in.ignore(1);
    for (std::string line; std::getline(in, line);) report.notes.push_back(line);
    return report;
}

std::string summary_line(const ImportReport& report, bool dry_run) {
    std::string line = (dry_run ? "dry run, nothing written: added " : "added ") + std::to_string(report.added) +
                       ", skipped " + std::to_string(report.skipped) + ", cut " + std::to_string(report.cut);
    if (report.replaced_characters > 0)
        line += "; " + std::to_string(report.replaced_characters) + " characters replaced by \"?\"";
    return line;
}

std::string framed_inputs(const std::vector<ImportInput>& inputs) {
    std::string out = "KELM-IMPORT\n";
    for (const ImportInput& input : inputs) {
        std::string name = input.name;
        // The header ends at its first newline, so a name must not contain one. The text may,
        // because its bytes are counted.
        for (char& c : name)
            if (c == '\n') c = '?';
        // A file "a.ics" holding "hello" gives "FILE 5 a.ics", a newline, "hello" and a newline.
        out += "FILE " + std::to_string(input.text.size()) + " " + name + "\n" + input.text + "\n";
    }
    return out + "END\n";
}

std::vector<ImportInput> unframed_inputs(std::string_view text) {
    const ImportFailed cut("the files to import did not all arrive; nothing imported");
    if (!text.starts_with("KELM-IMPORT\n")) throw cut;
    text.remove_prefix(12);
    std::vector<ImportInput> inputs;
    // Input that runs out before END matches neither END nor FILE, so it throws instead of
    // returning a partial list. END straight after the first line gives an empty list.
    while (!text.starts_with("END\n")) {
        const std::size_t end = text.find('\n');
        if (!text.starts_with("FILE ") || end == std::string_view::npos) throw cut;
        const std::string_view head = text.substr(5, end - 5);
        const std::size_t space = head.find(' ');
        // The first blank ends the size, so names may contain blanks. At most 12 digits keeps the
        // sum below 10^12, which cannot overflow a 64-bit size_t.
        if (space == std::string_view::npos || space == 0 || space > 12) throw cut;
        std::size_t size = 0;
        for (char c : head.substr(0, space)) {
            if (c < '0' || c > '9') throw cut;
            size = size * 10 + static_cast<std::size_t>(c - '0');
        }
        text.remove_prefix(end + 1);
        // The length is tested before text[size] is read. For size 5, at least 6 bytes must
        // remain, and the sixth must be the closing newline.
        if (size > kLargestImportRun || text.size() < size + 1 || text[size] != '\n') throw cut;
        inputs.push_back({std::string(head.substr(space + 1)), std::string(text.substr(0, size))});
        text.remove_prefix(size + 1);
    }
    return inputs;
}

}  // namespace kelm::interchange
