// SPDX-License-Identifier: MIT
#include "shell/file_notices.h"

#include <algorithm>
#include <cerrno>

#include "platform/files.h"

namespace kelm::shell {

namespace {

// Lines of the failed-save notice: the question on the last line of the prompt
// area, the list above it, and the heading above the list, which takes rows of
// the window over the prompt area when it needs more than three.
constexpr int kQuestionLine = 22;
constexpr int kPromptAreaLines = 3;
constexpr int kMostListLines = 12;
constexpr std::size_t kNoticeWidth = 38;

void clear_row(console::Console& con, int row) {
    con.go_to(0, row);
    con.blank_cells((con.columns() == 80) ? 39 : 40);
    con.go_to(0, row);
}

// The cells and the cursor a notice covers, put back when it is answered, so
// that nothing of it stays under the next prompt.
class CoveredRows {
public:
    CoveredRows(console::Console& con, int first, int last)
        : m_con(con), m_page(con.selected_page()), m_first(first), m_cursor(con.cursor()) {
        const int columns = con.screen().columns();
        for (int row = first; row <= last; ++row)
            m_cells.emplace_back(con.screen().row_cells(m_page, row), con.screen().row_cells(m_page, row) + columns);
    }

    void put_back() {
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            for (std::size_t col = 0; col < m_cells[i].size(); ++col)
                m_con.screen().cell_ref(m_page, {static_cast<int>(col), m_first + static_cast<int>(i)}) =
                    m_cells[i][col];
        m_con.set_cursor(m_cursor);
    }

private:
    console::Console& m_con;
    int m_page;
    int m_first;
    platform::Position m_cursor;
    std::vector<std::vector<platform::Cell>> m_cells;
};

}  // namespace

// At 80 columns the function menu's prompt area, clear of the clock corner;
// on the 40-column start-up screen its last rows. The key puts back what was there.
void tell(console::Console& con, const std::vector<std::string>& lines) {
    const int last_row = (con.columns() == 80) ? 21 : 24;
    int row = last_row - static_cast<int>(lines.size());
    CoveredRows covered(con, row, last_row);
    for (const std::string& line : lines) {
        clear_row(con, row++);
        con.print_string(line);
    }
    clear_row(con, last_row);
    con.print_string("Press RETURN.");
    con.wait_for_key();
    covered.put_back();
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

std::vector<std::string> failure_lines(const std::vector<storage::SaveFailed>& failed, std::size_t width,
                                       std::size_t most) {
    std::vector<std::string> lines;
    for (std::size_t shown = failed.size();; --shown) {
        std::string text = "Not saved:";
        for (std::size_t i = 0; i < shown; ++i)
            text += (i > 0 ? ", " : " ") + failed[i].file() + " (" + failed[i].reason() + ")";
        if (shown > 0 && shown < failed.size()) text += " and " + std::to_string(failed.size() - shown) + " more:";
        for (std::size_t i = shown; i < failed.size(); ++i) text += (i > shown ? ", " : " ") + failed[i].file();
        lines = wrap_words(text, width);
        if (lines.size() <= most || shown == 0) break;
    }
    if (lines.size() > most) lines.resize(most);
    return lines;
}

bool ask_to_retry(console::Console& con, const std::vector<storage::SaveFailed>& failed) {
    const bool disk_full = std::any_of(failed.begin(), failed.end(), [](const storage::SaveFailed& f) {
        return f.reason() == platform::failure_reason(ENOSPC);
    });
    const std::vector<std::string> lines = failure_lines(failed, kNoticeWidth, kMostListLines);
    const int heading = kQuestionLine - 1 - std::max(kPromptAreaLines, static_cast<int>(lines.size()));
    const console::Module module = con.current_module();
    con.set_current_module(console::Module::kMenu);
    CoveredRows covered(con, heading, kQuestionLine);
    for (int row = kQuestionLine; row >= heading; --row) con.clear_window_line(row);
    con.go_to_in_window(0, heading);
    con.print_string(disk_full ? "ERROR - No DISK Space!" : "ERROR - Files not saved:");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        con.go_to_in_window(0, heading + 1 + static_cast<int>(i));
        con.print_string(lines[i]);
    }
    con.go_to_in_window(0, kQuestionLine);
    con.print_string("R-Retry  L-Leave anyway >> ");
    for (;;) {
        const int key = con.read_key();
        if (key == 'R' || key == 'L') {
            covered.put_back();
            con.set_current_module(module);
            return key == 'R';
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
