#include "shell/file_notices.h"

#include <algorithm>
#include <cerrno>

#include "platform/files.h"

namespace kelm::shell {

namespace {

// Lines of the prompt area: the heading, the list of files, the question.
constexpr int kHeadingLine = 18;
constexpr int kListLines = 3;
constexpr int kQuestionLine = 22;
constexpr std::size_t kNoticeWidth = 38;

void clear_row(console::Console& con, int row) {
    con.go_to(0, row);
    con.blank_cells((con.columns() == 80) ? 39 : 40);
    con.go_to(0, row);
}

}  // namespace

// At 80 columns the function menu's prompt area, clear of the clock corner;
// on the 40-column start-up screen its last rows.
void tell(console::Console& con, const std::vector<std::string>& lines) {
    const int last_row = (con.columns() == 80) ? 21 : 24;
    int row = last_row - static_cast<int>(lines.size());
    for (const std::string& line : lines) {
        clear_row(con, row++);
        con.print_string(line);
    }
    clear_row(con, last_row);
    con.print_string("Press RETURN.");
    con.wait_for_key();
}

void tell_folder_unusable(console::Console& con, const platform::Failure& failure) {
    tell(con, {"Files cannot be saved in this folder", "(" + failure.reason + ").", "Nothing was changed."});
}

void tell_unreadable(console::Console& con, const storage::LoadFailed& failed, bool started) {
    tell(con, {"Cannot read " + failed.file(), "(" + failed.reason() + ").",
               started ? "It is left alone; the rest is saved." : "Nothing was changed."});
}

void tell_cut_files(console::Console& con, const std::vector<storage::CutFile>& cut) {
    for (const storage::CutFile& file : cut) {
        tell(con,
             {file.name + " was cut:", std::to_string(file.size) + " bytes, " + std::to_string(file.kept) + " read.",
              "All of it is kept as " + file.name + "~."});
    }
}

bool ask_to_retry(console::Console& con, const std::vector<storage::SaveFailed>& failed) {
    const bool disk_full = std::any_of(failed.begin(), failed.end(), [](const storage::SaveFailed& f) {
        return f.reason() == platform::failure_reason(ENOSPC);
    });
    std::string list;
    for (const storage::SaveFailed& f : failed) {
        if (!list.empty()) list += ", ";
        list += f.file() + " (" + f.reason() + ")";
    }
    const console::Module module = con.current_module();
    con.set_current_module(console::Module::kMenu);
    con.clear_prompt_area();
    con.go_to_in_window(0, kHeadingLine);
    con.print_string(disk_full ? "ERROR - No DISK Space!" : "ERROR - Files not saved:");
    const std::vector<std::string> lines = wrap_words("Not saved: " + list, kNoticeWidth);
    for (int i = 0; i < kListLines && i < static_cast<int>(lines.size()); ++i) {
        con.go_to_in_window(0, kHeadingLine + 1 + i);
        con.print_string(lines[static_cast<std::size_t>(i)]);
    }
    con.go_to_in_window(0, kQuestionLine);
    con.print_string("R-Retry  L-Leave anyway >> ");
    for (;;) {
        const int key = con.read_key();
        if (key == 'R' || key == 'r' || key == 'L' || key == 'l') {
            con.clear_prompt_area();
            con.set_current_module(module);
            return key == 'R' || key == 'r';
        }
    }
}

std::vector<std::string> wrap_words(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        // A word longer than a line (a long file name) is split across lines.
        for (; word.size() > width && width > 0; word.erase(0, width)) lines.push_back(word.substr(0, width));
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace kelm::shell
