// SPDX-License-Identifier: MIT
#include "interchange/card_text.h"

#include <map>

#include <algorithm>
#include <cstdint>

#include "interchange/text.h"
#include "model/rolodisk/card_store.h"
#include "platform/fingerprint.h"

namespace kelm::interchange {

// Turns stored card text into UTF-8 lines, turns imported lines back into card text, and derives
// UIDs from the card text. The way in can lose something the way out does not restore: long lines
// are cut and characters replaced, both counted in the report.
CardLines utf8_lines_of_card(std::string_view card_text) {
    const std::array<std::string_view, 6> fields = rolodisk::split_card_text(card_text);
    CardLines lines;
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = utf8_of_cp437(fields[i]);
    return lines;
}

std::string utf8_card_line(std::string_view card_text) {
    std::string line;
    for (const std::string& field : utf8_lines_of_card(card_text))
        if (!field.empty()) line += (line.empty() ? "" : " / ") + field;
    return line;
}

std::string card_text_of_lines(const std::vector<std::string>& lines, const std::string& what, ImportReport& report) {
    std::string text;
    // Lines past the sixth count as cut even if they are empty.
    bool cut = lines.size() > static_cast<std::size_t>(rolodisk::kFieldCount);
    for (std::size_t i = 0; i < static_cast<std::size_t>(rolodisk::kFieldCount); ++i) {
        std::string line = i < lines.size() ? lines[i] : std::string{};
        // A line end inside a line would read as a field boundary in the joined text and shift the
        // lines after it.
        std::replace_if(
            line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        // Converted before it is measured, because the width counts code page 437 bytes, one to a
        // character. 25 accented letters can take 50 bytes in UTF-8 and still fit. Replacements
        // are counted over the whole line, including any part cut off below.
        std::string field = cp437_of_utf8(line, report.replaced_characters);
        if (field.size() > static_cast<std::size_t>(rolodisk::kFieldWidth)) {
            field.resize(rolodisk::kFieldWidth);
            cut = true;
        }
        // Missing lines become empty fields, so a lone "Ann" is stored as "Ann" and five line
        // feeds.
        if (i > 0) text += static_cast<char>(rolodisk::kLineFeed);
        text += field;
    }
    if (cut) {
        ++report.cut;
        report.notes.push_back(what + ": cut to six lines of 25 characters");
    }
    return text;
}

// The fingerprint of the card's bytes.
std::string card_uid(std::string_view card_text) { return "kelm-card-" + platform::fingerprint(card_text); }

std::vector<std::string> card_uids(const std::vector<std::string>& card_texts) {
    std::map<std::string, int> seen;
    std::vector<std::string> uids;
    for (const std::string& text : card_texts) {
        std::string uid = card_uid(text);
        // Counted under the plain UID, before a suffix is added. The suffix depends on the
        // position among equal cards, not on the content.
        if (const int n = ++seen[uid]; n > 1) uid += "-" + std::to_string(n);
        uids.push_back(uid);
    }
    return uids;
}

}  // namespace kelm::interchange
