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

// Lists the files not saved and their reasons in the prompt area and asks
// whether to try again; true for R, false for L (leave with them unsaved).
bool ask_to_retry(console::Console& con, const std::vector<storage::SaveFailed>& failed);

// The words of text in lines of at most width characters; a word longer
// than a line is split across lines.
std::vector<std::string> wrap_words(const std::string& text, std::size_t width);

}  // namespace kelm::shell
