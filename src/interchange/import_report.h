// SPDX-License-Identifier: MIT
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

// The summary line: added, skipped, cut, and characters replaced when any were.
std::string summary_line(const ImportReport& report, bool dry_run);

// One file of an import run: its name for the report, and its text.
struct ImportInput {
    std::string name;
    std::string text;
};

// The most an import run reads, all its files together.
inline constexpr std::size_t kLargestImportRun = 64u << 20;

// The files of a run as the kelm command hands them to the iCalendar helper
// on its standard input, and back; unframed_inputs throws ImportFailed when
// the text ends early or is not so framed.
std::string framed_inputs(const std::vector<ImportInput>& inputs);
std::vector<ImportInput> unframed_inputs(std::string_view text);

// An import that cannot go on: the input is not of its kind at all, or a
// save failed. Every data file is then as it was before the import.
class ImportFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kelm::interchange
