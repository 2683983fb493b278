// SPDX-License-Identifier: MIT
// The card form: the six 25-character fields that show one card, and the
// conversions between it and a card text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kelm::rolodisk {

// Six fields of 25 characters, blank-filled, each followed by a NUL.
using CardForm = std::array<std::array<char, 26>, 6>;

// Every field 25 blanks and a NUL.
void clear_card_form(CardForm& form);

// The fields of a card text, each cut at its line feed (or the end) and at 25
// characters; an empty text gives a blank form.
void fill_card_form(CardForm& form, std::string_view text);

// The card text the form stores as: each field without its trailing blanks and
// cut at a typed line feed, the first letter of the name upper-cased. None when
// every field is blank.
std::optional<std::string> card_text_of(const CardForm& form);

// One field's 25 characters.
std::string_view field_of(const CardForm& form, int field);

}  // namespace kelm::rolodisk
