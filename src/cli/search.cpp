// SPDX-License-Identifier: MIT
#include "cli/search.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "cli/item_words.h"
#include "interchange/card_text.h"
#include "interchange/text.h"
#include "model/accountant/month_book.h"
#include "model/accountant/perpetuals.h"
#include "model/notepad/notepad.h"
#include "model/rolodisk/card_file.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "storage/storage.h"

namespace kelm::cli {

namespace fs = std::filesystem;
namespace exit_status = platform::exit_status;

namespace {

// The base letters of code page 437's accented letters, from 0x80 on ("" where none).
constexpr std::array<const char*, 0x26> kAccentedBase = {
    "c", "u",  "e",  "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "a", "a",  // 80..8F
    "e", "ae", "ae", "o", "o", "o", "u", "u", "y", "o", "u", "",  "",  "",  "",  "f",  // 90..9F
    "a", "i",  "o",  "u", "n", "n",                                                    // A0..A5
};

std::string upper_ascii(std::string s) {
    // The cast to unsigned char is needed: toupper is undefined for the negative values that bytes
    // from 0x80 up have where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The data folder's files whose names end so, found without regard to case.
std::vector<std::string> files_ending(const fs::path& data, std::string_view ending) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error code forms do not throw: when the folder cannot be opened or read further, the
    // loop ends and the names found so far are returned.
    for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only the name is raised to capitals, so the ending must be given in capitals. A file
        // named by the ending alone is left out.
        if (name.size() > ending.size() && upper_ascii(name).ends_with(ending)) names.push_back(name);
    }
    // A directory is listed in no set order; sorting makes the results come out alike from run to
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

// Joins the words with single spaces into one phrase, so they must stand together in a text to
// match. The phrase then goes through the same code page and folding as the texts: "Café" becomes
// "cafe".
std::string term_of(const std::vector<std::string>& words) {
    std::string utf8;
    for (const std::string& w : words) utf8 += (utf8.empty() ? "" : " ") + w;
    int replaced = 0;
    return folded_for_search(interchange::cp437_of_utf8(utf8, replaced));
}

// Folds the text only; the term must already be folded, as term_of returns it.
bool holds(std::string_view text, const std::string& term) {
    return folded_for_search(text).find(term) != std::string::npos;
}

// A finished line with its date and time key, so that matches from several month files can be
// sorted together.
struct Found {
    std::uint32_t order = 0;
    std::string line;
};

// Gives the dated items first, in date and time order across all the month files, then the
// recurring ones in their table's order.
void search_book(const fs::path& data, const std::string& term, calendar::DateOrder order,
                 std::vector<std::string>& out) {
    platform::Files files(data, {});
    std::vector<Found> found;
    for (const std::string& name : files_ending(data, ".MON")) {
        const platform::ReadResult read = files.read(name, accountant::MonthBook::Table::kFileCapacity);
        // An unreadable month ends the whole search with an exception, and run_search has printed
        // nothing by then.
        if (read.status == platform::ReadResult::Status::kUnreadable)
            throw storage::LoadFailed(name, read.failure.reason);
        accountant::MonthBook::Table table;
        table.load_bytes(read.bytes);
        for (const accountant::Record& r : table.records()) {
            if (r.status != accountant::kActive && r.status != accountant::kCompleted) continue;
            if (!holds(r.text(), term)) continue;
            std::string line = item_words(r.date, r, order);
            if (r.status == accountant::kCompleted) line += " (done)";
            found.push_back({accountant::date_and_time_key(r), line});
        }
    }
    // Stable, so items with the same date and time keep the order of the files and of the records
    // within them.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.order < b.order; });
    for (const Found& f : found) out.push_back(f.line);

    storage::Storage storage(files);
    accountant::PerpetualTable perpetuals;
    perpetuals.load(storage);
    for (const accountant::Record& r : perpetuals.records()) {
        if (!holds(r.text(), term)) continue;
        // Here the record's date field holds a recurrence code and not a packed date, which is why
        // item_words is not used.
        std::string line = recurrence_words(r.date, order);
        if (r.time != 0) line += " " + time_words(r.time);
        out.push_back(line + " " + interchange::utf8_of_cp437(r.text()));
    }
}

void search_notes(const fs::path& data, const std::string& term, std::vector<std::string>& out) {
    platform::Files files(data, {});
    storage::Storage storage(files);
    for (const std::string& name : files_ending(data, ".NP")) {
        notepad::Notepad pad(notepad::kNotepadCapacity);
        // Drops the three characters of ".NP"; files_ending has made sure that something stands
        // before them.
        pad.rename(name.substr(0, name.size() - 3));
        if (upper_ascii(platform::file_name_of(pad.name())) != upper_ascii(name))
            continue;  // a name the Note Pad cannot open
        pad.load(storage);
        const notepad::NotepadBuffer& buffer = pad.buffer();
        int number = 1;
        // The number goes up for every line, matching or not, so it is the line's place in the
        // note, counted from 1.
        for (std::size_t at = 0; !buffer.at_terminator(at); at = buffer.next_line(at), ++number)
            if (holds(buffer.line_at(at), term))
                out.push_back(name + ":" + std::to_string(number) + ": " +
                              interchange::utf8_of_cp437(buffer.line_at(at)));
    }
}

// Shared by search_cards and run_query. The texts come back as stored, in code page 437, and the
// callers convert them.
std::vector<std::string> matching_cards(const fs::path& data, const std::string& term) {
    platform::Files files(data, {});
    storage::Storage storage(files);
    rolodisk::CardFile cards(rolodisk::kCardFileCapacity);
    cards.load(storage);
    std::vector<std::string> found;
    for (const std::string& text : cards.store().texts())
        if (holds(text, term)) found.push_back(text);
    return found;
}

void search_cards(const fs::path& data, const std::string& term, std::vector<std::string>& out) {
    for (const std::string& text : matching_cards(data, term))
        out.push_back("card: " + interchange::utf8_card_line(text));
}

// The e-mail addresses in a line: words with an @ between other characters.
std::vector<std::string> addresses_in(const std::string& line) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < line.size()) {
        // Skips separators to the start of a word, which then runs to the next separator or the
        // end of the line. Each word has at least one character, so `at` moves on and the loop
        // ends.
        const std::size_t begin = line.find_first_not_of(" \t,;<>()\"'", at);
        if (begin == std::string::npos) break;
        std::size_t end = line.find_first_of(" \t,;<>()\"'", begin);
        if (end == std::string::npos) end = line.size();
        std::string word = line.substr(begin, end - begin);
        if (word.starts_with("mailto:")) word.erase(0, 7);
        const std::size_t sign = word.find('@');
        // Wants exactly one @ with something on both sides: x@y passes, while @y, x@ and x@y@z do
        // not.
        if (sign != std::string::npos && sign > 0 && sign + 1 < word.size() &&
            word.find('@', sign + 1) == std::string::npos)
            found.push_back(word);
        at = end;
    }
    return found;
}

}  // namespace

// Brings a text to lower case without accents; both the term and the searched text pass through
// it. The result can be longer than the input, as one byte may become "ae" or "ss", so a position
// in it is no position in the original.
std::string folded_for_search(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (const char c : cp437) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 'A' && byte <= 'Z') {
            // Capitals and small letters lie 32 apart in ASCII: 'A' is 65 and 'a' is 97. Byte 0x82
            // below takes entry 2 of the table, "e"; a byte whose entry is empty is kept
            // unchanged.
            out += static_cast<char>(byte + 32);
        } else if (byte >= 0x80 && byte < 0x80 + kAccentedBase.size() && *kAccentedBase[byte - 0x80] != '\0') {
            out += kAccentedBase[byte - 0x80];
        } else if (byte == 0xE1) {
            out += "ss";
        } else {
            out += c;
        }
    }
    return out;
}

// Gathers all lines before printing, so an exception in a later search leaves no partial output.
// The order is book, notes, cards.
int run_search(const SearchArguments& a, const fs::path& data, std::ostream& out, std::ostream& err) {
    const std::string term = term_of(a.words);
    // An empty term would be found in every text, and one of spaces alone in nearly any, so both
    // are refused.
    if (term.find_first_not_of(' ') == std::string::npos) {
        err << "kelm: nothing to search for\n";
        return exit_status::kUsage;
    }
    const bool all = !a.book && !a.notes && !a.cards;
    std::vector<std::string> lines;
    if (all || a.book) search_book(data, term, settings::read_settings(data).settings.dates, lines);
    if (all || a.notes) search_notes(data, term, lines);
    if (all || a.cards) search_cards(data, term, lines);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    out << text << std::flush;
    if (!out) throw std::runtime_error("standard output cannot be written");
    return lines.empty() ? exit_status::kFailed : exit_status::kDone;
}

// Prints a summary line, then a row for each address: the address, the card's first line and one
// more line of the card, parted by tabs. A card with two addresses gives two rows and counts
// twice.
int run_query(const QueryArguments& a, const fs::path& data, std::ostream& out, std::ostream&) {
    const std::string term = term_of(a.words);
    std::string found;
    int count = 0;
    for (const std::string& text : matching_cards(data, term)) {
        const interchange::CardLines lines = interchange::utf8_lines_of_card(text);
        for (std::size_t f = 0; f < lines.size(); ++f)
            for (const std::string& address : addresses_in(lines[f])) {
                std::string other;
                // Picks the first line after the card's first that is not empty and is not the one
                // with the address. With a name, an address and a phone number on three lines it
                // is the phone number; with none left it stays empty.
                for (std::size_t g = 1; g < lines.size() && other.empty(); ++g)
                    if (g != f && !lines[g].empty()) other = lines[g];
                found += address + "\t" + lines[0] + "\t" + other + "\n";
                ++count;
            }
    }
    // Joined again from the words as typed, since the term has been folded and converted.
    std::string words;
    for (const std::string& w : a.words) words += (words.empty() ? "" : " ") + w;
    // No address found still prints one line, on the standard output; the status tells the two
    // cases apart.
    if (count == 0) {
        out << "No card with an e-mail address matches " << words << "\n" << std::flush;
        return exit_status::kFailed;
    }
    out << "Kelm: " << count << (count == 1 ? " address" : " addresses") << " for " << words << "\n"
        << found << std::flush;
    if (!out) throw std::runtime_error("standard output cannot be written");
    return exit_status::kDone;
}

}  // namespace kelm::cli
