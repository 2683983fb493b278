// SPDX-License-Identifier: MIT
// What the organiser tells the user about its files: a data folder where
// files cannot be saved, a file that cannot be read, files that were cut at
// their buffer, and saves that failed, with the choice to try them again.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "platform/failure.h"
#include "storage/storage.h"

namespace kelm::shell {

// Up to three lines of at most 40 characters at the foot of the screen and
// "Press RETURN.", then a key.
void tell(console::Console& con, const std::vector<std::string>& lines);

void tell_folder_unusable(console::Console& con, const platform::Failure& failure);
void tell_unreadable(console::Console& con, const storage::LoadFailed& failed, bool started);
void tell_cut_files(console::Console& con, const std::vector<storage::CutFile>& cut);

// Lists every file not saved, with its reason, in the prompt area (and the
// window's rows above it when it needs them) and asks whether to try again;
// true for R, false for L (leave with them unsaved). The answer puts back what
// the list covered.
bool ask_to_retry(console::Console& con, const std::vector<storage::SaveFailed>& failed);

// The files not saved, with their reasons, in lines of at most width
// characters; when they need more than most lines, the last files are named
// without reasons after a count ("and 2 more: CALC.MRT, NOTES.NP").
std::vector<std::string> failure_lines(const std::vector<storage::SaveFailed>& failed, std::size_t width,
                                       std::size_t most);

// The words of text in lines of at most width characters; a word longer
// than a line is split across lines.
std::vector<std::string> wrap_words(const std::string& text, std::size_t width);

}  // namespace kelm::shell
