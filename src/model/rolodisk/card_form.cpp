// SPDX-License-Identifier: MIT
#include "model/rolodisk/card_form.h"

#include <algorithm>

#include "model/rolodisk/card_store.h"

namespace kelm::rolodisk {

// Converts between the fixed-width form, padded with blanks, and the card text that joins its
// fields with line feeds. Filling clears the form first, so no character of the previous card
// survives behind a shorter field.
void clear_card_form(CardForm& form) {
    for (auto& field : form) {
        field.fill(' ');
        field[kFieldWidth] = 0;
    }
}

void fill_card_form(CardForm& form, std::string_view text) {
    clear_card_form(form);
    const std::array<std::string_view, 6> fields = split_card_text(text);
    for (int f = 0; f < kFieldCount; ++f) std::copy(fields[f].begin(), fields[f].end(), form[f].begin());
}

std::optional<std::string> card_text_of(const CardForm& form) {
    std::string text;
    bool filled = false;
    for (int f = 0; f < kFieldCount; ++f) {
        std::string_view field = field_of(form, f);
        // For a field of blanks find_last_not_of gives npos, and adding 1 wraps to 0, which leaves
        // the field empty.
        field = field.substr(0, field.find_last_not_of(' ') + 1);
        field = field.substr(0, std::min(field.find(static_cast<char>(kLineFeed)), field.size()));
        if (field.find_first_not_of(' ') != std::string_view::npos) filled = true;
        text.append(field);
        if (f + 1 < kFieldCount) text.push_back(static_cast<char>(kLineFeed));
    }
    if (!filled) return std::nullopt;
    // The five line feeds keep text from being empty; with an empty name text[0] is a line feed
    // and stays as it is.
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string_view field_of(const CardForm& form, int field) { return std::string_view(form[field].data(), kFieldWidth); }

}  // namespace kelm::rolodisk
