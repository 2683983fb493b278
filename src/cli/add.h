// SPDX-License-Identifier: MIT
// kelm add, kelm note and kelm card: an item, a notepad line or a card from
// one command line, stored exactly as the organiser's screens store them and
// within the same limits. The words of an item follow a small fixed grammar,
// and a word that looks like a date or a time but is none is refused, never
// guessed at.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calendar/dates.h"

namespace kelm::cli {

// Words that cannot be taken; the message says why.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the words of `kelm add` say: [DATE] [TIME] TEXT.
struct ItemWords {
    calendar::PackedDate date = 0;
    int time = 0;      // hour x 100 + minute, 0 for none
    std::string text;  // code page 437, at most 27 characters
};

// DATE: today, tomorrow, a weekday's name (the next such day after today),
// +3d or +2w, ISO (2026-12-22), or the settings' order (12/22/26; without a
// year, the next such day from today on). TIME: 15:00, 24:00, 3pm, 3:30pm.
// Throws Refused.
ItemWords parse_item_words(const std::vector<std::string>& words, calendar::PackedDate today,
                           calendar::DateOrder order);

struct AddArguments {
    std::vector<std::string> words;
    bool obligation = false, appointment = false, business = false, taxable = false, dry_run = false;
    std::string amount;
    std::string every;
};

struct NoteArguments {
    std::vector<std::string> words;
    std::string pad = "NOTES";
    bool list = false;
    bool dry_run = false;
};

struct CardArguments {
    std::vector<std::string> lines;
    bool dry_run = false;
};

// Each returns the exit status: 0 stored, 1 no room (a full month, day,
// notepad or card store) or a file that cannot be read or written, 2 words
// that cannot be taken, 3 the organiser holds the folder; nothing is written
// unless all is stored.
int run_add(const AddArguments& a, const std::filesystem::path& data, std::ostream& out, std::ostream& err);
int run_note(const NoteArguments& a, const std::filesystem::path& data, std::ostream& out, std::ostream& err);
int run_card(const CardArguments& a, const std::filesystem::path& data, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace kelm::cli
