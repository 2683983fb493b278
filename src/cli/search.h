// SPDX-License-Identifier: MIT
// kelm search and kelm query: a term found without regard to case or accents
// across the book's months, the perpetual items, every notepad and the
// cards; and the cards' e-mail addresses in the address-query format mail
// clients read.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::cli {

// A code page 437 text folded for finding: lower case, accented letters as
// their base letter ("Müller" and "MULLER" give "muller"; "ß" gives "ss").
std::string folded_for_search(std::string_view cp437);

struct SearchArguments {
    std::vector<std::string> words;
    bool book = false, notes = false, cards = false;
};

struct QueryArguments {
    std::vector<std::string> words;
};

// One line a place found; status 1 when there is none.
int run_search(const SearchArguments& a, const std::filesystem::path& data, std::ostream& out, std::ostream& err);
// A line of free text, then "address<TAB>name<TAB>other" for each address on
// a matching card; status 1 and a line saying so when there is none.
int run_query(const QueryArguments& a, const std::filesystem::path& data, std::ostream& out, std::ostream& err);

}  // namespace kelm::cli
