// What an import did, item by item: the summary line's counts and one line
// for every item skipped or cut, with the reason.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::interchange {

struct ImportReport {
    int added = 0;
    int skipped = 0;
    int cut = 0;                  // texts cut at the record's length
    int replaced_characters = 0;  // characters the organiser's set lacks, stored as "?"
    int no_room = 0;              // items skipped because their store is full: then nothing is written
    std::vector<std::string> notes;
};

// The report as the iCalendar helper hands it back: the counts on the first
// line ("added skipped cut replaced no-room"), then one line a note.
std::string report_as_lines(const ImportReport& report);
ImportReport report_of_lines(std::string_view lines);

// An import that cannot go on: the input is not of its kind at all, or a
// save failed. Every data file is then as it was before the import.
class ImportFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kelm::interchange
