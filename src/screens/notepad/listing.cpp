// SPDX-License-Identifier: MIT
// F8: the notepad on the printer, whole or a range marked with the cursor,
// line for line (the whole notepad paged with headings) or expanded: the
// 40-column lines joined into paragraphs of up to 70 columns after a margin.
#include <algorithm>

#include "calendar/dates.h"
#include "platform/keys.h"
#include "screens/notepad/editor.h"

namespace kelm::notepad::screens {

namespace {

constexpr int kLinesPerPage = 55;
constexpr int kExpandedWidth = 70;
constexpr int kMargin = 5;

bool ends_word(char c) { return c == ' ' || c == ',' || c == '.'; }

// The output column of the expanded print, not counting the margin.
class ExpandedLine {
public:
    explicit ExpandedLine(console::Console& con) : m_con(con) {}

    void start() {
        m_con.new_line();
        m_con.print_spaces(kMargin);
        m_column = 0;
    }
    void put(std::string_view text) {
        m_con.print_string(text);
        m_column += static_cast<int>(text.size());
    }
    void put_blanks(int n) {
        m_con.print_spaces(n);
        m_column += n;
    }
    int column() const { return m_column; }
    void set_column(int column) { m_column = column; }

private:
    console::Console& m_con;
    int m_column = 0;
};

// The whole notepad line for line, 55 lines a page under a heading.
void paged_print(console::Console& con, const NotepadBuffer& buffer, calendar::PackedDate today) {
    con.set_print_mode(true);
    int count = 0;
    int page = 0;
    for (std::size_t pos = 0; !buffer.at_terminator(pos); pos = buffer.next_line(pos)) {
        if (count == 0) {
            if (page != 0) con.new_page();
            ++page;
            con.print_page_heading("The Kelm Notepad Listing\n  Printed on ", today, page);
            con.print_string("\n\n");
        }
        ++count;
        con.print_string(buffer.line_at(pos));
        con.new_line();
        count %= kLinesPerPage;
    }
    con.set_print_mode(false);
}

// The lines from..to as stored, the first after the margin, without a heading.
void plain_print(console::Console& con, const NotepadBuffer& buffer, std::size_t from, std::size_t to) {
    con.set_print_mode(true);
    con.new_line();
    con.print_spaces(kMargin);
    for (std::size_t pos = from; !buffer.at_terminator(pos); pos = buffer.next_line(pos)) {
        con.print_string(buffer.line_at(pos));
        con.new_line();
        if (pos == to) break;
    }
    con.set_print_mode(false);
}

// Reads the lines from..to as tokens (a blank, a comma, a period, the end of a
// line, or a word) and sets them in lines of up to 70 columns. A line that
// begins with a blank starts a paragraph; a line of one blank leaves an empty line.
void expanded_print(console::Console& con, const NotepadBuffer& buffer, std::size_t from, std::size_t to) {
    ExpandedLine out(con);
    con.set_print_mode(true);
    out.start();
    for (std::size_t pos = from;; pos = buffer.next_line(pos)) {
        const std::string_view line = buffer.line_at(pos);
        for (std::size_t i = 0; i < line.size();) {
            const char c = line[i];
            if (c == ' ') {
                if (i > 0) {
                    if (out.column() != 0) out.put_blanks(1);
                } else if (line.size() > 1) {
                    out.put_blanks(1);
                    out.set_column(1);
                } else {
                    out.start();
                }
                ++i;
            } else if (c == ',' || c == '.') {
                out.put(line.substr(i, 1));
                ++i;
                if (i == line.size()) out.put_blanks(c == ',' ? 1 : 2);
            } else {
                std::size_t end = i;
                while (end < line.size() && !ends_word(line[end])) ++end;
                const std::string_view word = line.substr(i, end - i);
                if (out.column() + static_cast<int>(word.size()) >= kExpandedWidth) out.start();
                out.put(word);
                i = end;
            }
        }
        const std::size_t next = buffer.next_line(pos);
        if (pos == to || buffer.at_terminator(next)) break;
        if (buffer.line_at(next).front() == ' ')
            out.start();
        else if (out.column() != 0)
            out.put_blanks(1);
    }
    con.new_line();
    con.set_print_mode(false);
}

}  // namespace

void Editor::listing() {
    m_con.show_legends(8);
    show_message("Full or Partial Print >> ");
    const int answer = m_con.read_key();
    if (answer == 'P') return mark_and_print();
    store_before_leaving();
    if (answer != 'F') return;
    if (ask_expanded())
        expanded_print(m_con, m_buffer, 0, m_buffer.last_line());
    else
        paged_print(m_con, m_buffer, m_ctx.navigator.today());
}

// Asks for the expanded print, which every answer but N selects, and echoes it.
bool Editor::ask_expanded() {
    show_message("Expanded Print (Y/N) >> ");
    const bool expanded = m_con.read_key() != 'N';
    m_con.print_string(expanded ? "YES" : "NO");
    return expanded;
}

// The range runs from the cursor line at F8 to the marked line, either way round.
// Lines are counted rather than held as positions, since moving the cursor
// takes lines out of the buffer and puts them back.
void Editor::mark_and_print() {
    const int mark = m_buffer.line_number(m_buffer.current());
    show_message("Move to end of list, then press F8.");
    for (;;) {
        show_cursor_mark();
        const int key = m_con.read_key();
        take_mark_away();
        switch (key) {
        case key::kUp: line_up(); break;
        case key::kDown: line_down(); break;
        case key::kPgUp: page_up(); break;
        case key::kPgDn: page_down(); break;
        case key::kEsc: store_before_leaving(); return;
        case key::kF8: {
            store_before_leaving();
            const int here = m_buffer.line_number(m_buffer.current());
            print_range(std::min(mark, here), std::max(mark, here));
            return;
        }
        default: break;
        }
    }
}

void Editor::print_range(int first_line, int last_line) {
    const std::size_t from = m_buffer.line_start(first_line);
    const std::size_t to = m_buffer.line_start(last_line);
    if (ask_expanded())
        expanded_print(m_con, m_buffer, from, to);
    else
        plain_print(m_con, m_buffer, from, to);
}

}  // namespace kelm::notepad::screens
