// SPDX-License-Identifier: MIT
// A card's six lines between the card store's text (code page 437, joined by
// line feeds) and the UTF-8 lines of vCard and CSV, and its stable UID.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/import_report.h"

namespace kelm::interchange {

using CardLines = std::array<std::string, 6>;

// The six lines of a card text as UTF-8.
CardLines utf8_lines_of_card(std::string_view card_text);

// The card in one line of UTF-8: its lines that are not blank, joined by " / ".
std::string utf8_card_line(std::string_view card_text);

// A card text from UTF-8 lines: the first six, each converted (characters the
// set lacks as "?", counted) and cut at the field's width (counted once per
// card, with lines beyond the sixth). `what` names the card in the report.
std::string card_text_of_lines(const std::vector<std::string>& lines, const std::string& what, ImportReport& report);

// The same card text always gives the same UID.
std::string card_uid(std::string_view card_text);

// The UIDs of the cards in order: a card's own, with "-2", "-3", ... for its
// second and further copies, so that identical cards stay apart.
std::vector<std::string> card_uids(const std::vector<std::string>& card_texts);

}  // namespace kelm::interchange
