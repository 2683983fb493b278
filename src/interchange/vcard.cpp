// SPDX-License-Identifier: MIT
#include "interchange/vcard.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "interchange/card_text.h"
#include "interchange/text.h"

namespace kelm::interchange {

namespace {

// Writes cards as vCard text and reads such text back into cards. Writing derives the standard
// properties from the look of each line and then adds all lines verbatim under X-KELM names.
// Reading unfolds the text, splits each line with property_of and lets one open CardProperties
// gather the values between BEGIN and END; its lines() then decides what the card will hold. Any
// break in that nesting throws, so a caller gets all the cards or none.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A line that holds a telephone number and nothing else: seven to fifteen digits
// among blanks, + - ( ) . and /.
bool is_phone_number(std::string_view line) {
    const std::string t = trimmed(line);
    if (t.empty()) return false;
    int digits = 0;
    for (char c : t) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            ++digits;
        else if (std::string_view(" +-()./").find(c) == std::string_view::npos)
            return false;
    }
    // "555-1234" just passes with seven digits; "555-1234 x12" has already failed at the x.
    return digits >= 7 && digits <= 15;
}

// A line that holds one e-mail address and nothing else.
bool is_email_address(std::string_view line) {
    const std::string t = trimmed(line);
    const std::size_t at = t.find('@');
    if (at == std::string::npos || at == 0 || t.find('@', at + 1) != std::string::npos) return false;
    if (t.find_first_of(" \t,;<>") != std::string::npos) return false;
    const std::string domain = t.substr(at + 1);
    const std::size_t dot = domain.find('.');
    // For "user@" the domain is empty and the search for a dot fails, which stops the test before
    // back() is called on an empty string.
    return dot != std::string::npos && dot > 0 && domain.back() != '.';
}

// "Smith, John" or "John Smith" as family;given.
std::string structured_name(const std::string& name) {
    // Each part is escaped before the joining, so a semicolon typed in a name stays distinct from
    // the separators. "Smith, John" gives "Smith;John;;;", the five components of N.
    if (const std::size_t comma = name.find(','); comma != std::string::npos)
        return escaped_text(trimmed(name.substr(0, comma))) + ";" + escaped_text(trimmed(name.substr(comma + 1))) +
               ";;;";
    // The last blank divides the name, so "John Q Smith" gives "Smith;John Q;;;". The caller
    // passes a trimmed name, so the blank is never the final character.
    const std::size_t space = name.rfind(' ');
    if (space == std::string::npos) return escaped_text(name) + ";;;;";
    return escaped_text(trimmed(name.substr(space + 1))) + ";" + escaped_text(trimmed(name.substr(0, space))) + ";;;";
}

struct Property {
    std::string name;  // upper case, without a group
    std::string value;
};

// Splits a line at its first colon outside quotes, since a quoted parameter may hold colons of its
// own. Parameters and a group prefix are dropped: "item1.tel;type=home:555" gives TEL and "555". A
// line without such a colon gives an empty name, which take() ignores.
Property property_of(const std::string& line) {
    std::size_t colon = std::string::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size() && colon == std::string::npos; ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) colon = i;
    }
    if (colon == std::string::npos) return {};
    std::string name = upper(line.substr(0, std::min(colon, line.find(';'))));
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) name.erase(0, dot + 1);
    return {name, line.substr(colon + 1)};
}

// The components of a value, split at unescaped ";" and unescaped.
std::vector<std::string> components_of(std::string_view value) {
    // Starts with one empty part, so callers may read parts[0] even when the value is empty.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // Escapes are resolved in the same pass as the split: "a\;b;c" gives "a;b" and "c". A lone
        // backslash at the very end is kept as text.
        if (c == '\\' && i + 1 < value.size()) {
            c = value[++i];
            parts.back() += (c == 'n' || c == 'N') ? '\n' : c;
        } else if (c == ';') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// Reads a value as one text. An unescaped semicolon does not cut it short: "Acme;Sales" comes back
// whole.
std::string text_value(std::string_view value) {
    std::string out;
    for (const std::string& part : components_of(value)) out += (out.empty() ? "" : ";") + part;
    return out;
}

// What one VCARD holds, gathered line by line.
struct CardProperties {
    std::vector<std::string> kelm_lines = std::vector<std::string>(6);
    bool has_kelm_lines = false;
    std::string name, structured, organisation, note;
    std::vector<std::string> addresses, numbers, mails;

    void take(const Property& p) {
        // The prefix has 11 characters, so a length of 12 leaves exactly one digit, and
        // "X-KELM-LINE10" is refused. Digits 1 to 6 become indexes 0 to 5, within the six lines
        // set up above.
        if (p.name.starts_with("X-KELM-LINE") && p.name.size() == 12 && p.name[11] >= '1' && p.name[11] <= '6') {
            kelm_lines[p.name[11] - '1'] = text_value(p.value);
            has_kelm_lines = true;
        } else if (p.name == "FN") {
            name = text_value(p.value);
        } else if (p.name == "N") {
            const std::vector<std::string> parts = components_of(p.value);
            // "Smith;John;;;" becomes "John Smith". With an empty given name the trimming takes
            // off the blank left in front.
            structured = trimmed((parts.size() > 1 ? parts[1] + " " : "") + parts[0]);
        } else if (p.name == "ORG") {
            organisation = text_value(p.value);
        } else if (p.name == "ADR") {
            std::string line;
            // Empty components leave no gap: ";;1 Main St;Springfield;;;" becomes "1 Main St
            // Springfield".
            for (const std::string& part : components_of(p.value))
                if (!trimmed(part).empty()) line += (line.empty() ? "" : " ") + trimmed(part);
            if (!line.empty()) addresses.push_back(line);
        } else if (p.name == "TEL") {
            numbers.push_back(text_value(p.value));
        } else if (p.name == "EMAIL") {
            mails.push_back(text_value(p.value));
        } else if (p.name == "NOTE") {
            note = text_value(p.value);
        }
    }

    std::vector<std::string> lines() const {
        // One X-KELM line is enough to set the standard properties aside; those that were absent
        // stay as empty lines.
        if (has_kelm_lines) return kelm_lines;
        std::vector<std::string> out;
        auto add = [&](const std::string& line) {
            if (!trimmed(line).empty()) out.push_back(line);
        };
        // FN wins over N, whatever their order in the file. From here on blank lines are dropped
        // and the number of lines is not limited.
        add(name.empty() ? structured : name);
        add(organisation);
        for (const std::string& a : addresses) add(a);
        for (const std::string& n : numbers) add(n);
        for (const std::string& m : mails) add(m);
        std::size_t from = 0;
        for (std::size_t end; (end = note.find('\n', from)) != std::string::npos; from = end + 1)
            add(note.substr(from, end - from));
        // The piece after the last line feed, or the whole note when it has none.
        add(note.substr(from));
        return out;
    }
};

}  // namespace

std::string vcard_of_card(std::string_view card_text, const std::string& uid) {
    const CardLines lines = utf8_lines_of_card(card_text);
    const auto first_named =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return !trimmed(l).empty(); });
    const std::string name = first_named == lines.end() ? std::string{} : trimmed(*first_named);
    std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    out += folded_line("UID:" + (uid.empty() ? card_uid(card_text) : uid));
    out += folded_line("FN:" + escaped_text(name));
    out += folded_line("N:" + structured_name(name));
    std::string note;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (is_phone_number(lines[i]))
            out += folded_line("TEL:" + escaped_text(trimmed(lines[i])));
        else if (is_email_address(lines[i]))
            out += folded_line("EMAIL;TYPE=INTERNET:" + escaped_text(trimmed(lines[i])));
        else if (i > 0 && !trimmed(lines[i]).empty())
            note += (note.empty() ? "" : "\n") + trimmed(lines[i]);
    }
    if (!note.empty()) out += folded_line("NOTE:" + escaped_text(note));
    // Written untrimmed and with the empty lines included, because reading prefers these over
    // everything derived above.
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += folded_line("X-KELM-LINE" + std::to_string(i + 1) + ":" + escaped_text(lines[i]));
    return out += "END:VCARD\r\n";
}

std::string vcards_of(const std::vector<std::string>& card_texts) {
    std::string out;
    // The UIDs are made for the whole list at once, since telling identical cards apart takes all
    // of them; uids[i] belongs to card_texts[i].
    const std::vector<std::string> uids = card_uids(card_texts);
    for (std::size_t i = 0; i < card_texts.size(); ++i) out += vcard_of_card(card_texts[i], uids[i]);
    return out;
}

std::vector<std::string> read_vcards(std::string_view text, ImportReport& report) {
    std::vector<std::string> cards;
    std::optional<CardProperties> open;
    int line_number = 0;
    for (const std::string& line : unfolded_lines(text)) {
        // Counts content lines after unfolding, with the empty ones already dropped.
        ++line_number;
        const Property p = property_of(line);
        const std::string where = "line " + std::to_string(line_number);
        if (p.name == "BEGIN" && upper(trimmed(p.value)) == "VCARD") {
            if (open) throw ImportFailed(where + ": a card begins inside another");
            open.emplace();
        } else if (p.name == "END" && upper(trimmed(p.value)) == "VCARD") {
            if (!open) throw ImportFailed(where + ": END:VCARD without its BEGIN");
            // The number in the label is taken before the card is added, so the first card is
            // "card 1".
            cards.push_back(card_text_of_lines(open->lines(), "card " + std::to_string(cards.size() + 1), report));
            open.reset();
        } else if (open) {
            // Unknown properties, and BEGIN or END of other components, are passed over inside a
            // card; outside one they are an error.
            open->take(p);
        } else if (!trimmed(line).empty()) {
            throw ImportFailed(where + ": not a vCard line");
        }
    }
    if (open) throw ImportFailed("the file ends inside card " + std::to_string(cards.size() + 1));
    if (cards.empty()) throw ImportFailed("no cards in the file");
    return cards;
}

}  // namespace kelm::interchange
