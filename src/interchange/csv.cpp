// SPDX-License-Identifier: MIT
#include "interchange/csv.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "calendar/fields.h"
#include "interchange/card_text.h"
#include "interchange/text.h"

namespace kelm::interchange {

namespace {

// Reads and writes comma-separated text: cards in both directions, accounting records outward. On
// the way in, read_csv splits the text into rows, and read_card_rows decides from the first row
// whether to map columns through heading_of and card_lines_of or to take six cells as they stand.
// Both routes end in card_text_of_lines, which converts, cuts and counts in the report. On the way
// out, rows are built by csv_row, which does the quoting. These headings open the card export and
// are recognised when it is read back.
const std::vector<std::string> kCardHeadings = {"Line 1", "Line 2", "Line 3", "Line 4", "Line 5", "Line 6"};

// Indexes kCardHeadings by the row's own positions, so the caller must first make sure the row has
// no more than six cells.
bool is_card_heading(const std::vector<std::string>& row) {
    for (std::size_t i = 0; i < row.size(); ++i)
        if (!same_ignoring_case(row[i], kCardHeadings[i])) return false;
    return true;
}

// A cell or line without the blanks and line ends around it.
std::string bare(std::string_view s) { return trimmed(s, " \t\r\n"); }

// Brings a heading to the form the lists in heading_of are written in. The bytes of a byte order
// mark are trimmed at the front because read_csv leaves them on the first cell of a file.
std::string lower_trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\xEF\xBB\xBF\"");
    const std::size_t last = s.find_last_not_of(" \t\"");
    std::string out(first == std::string_view::npos ? std::string_view() : s.substr(first, last - first + 1));
    // The cast to unsigned char is needed: tolower is undefined for the negative values a plain
    // char can take in UTF-8 text.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool has(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

// What a column of an address book's export holds, by its heading: the
// names that desktop mail clients, phones and web mail write.
enum class Column {
    kUnknown,
    // Known by name but without a place on a card. Like kUnknown it is listed as not kept and does
    // not help to mark the first row as a heading row.
    kIgnored,
    kName,
    kFirst,
    kMiddle,
    kLast,
    kPrefix,
    kSuffix,
    kOrganisation,
    kAddress,
    kPhone,
    kEmail,
    kNote
};

// The reading of one heading cell; group and formatted carry meaning for address columns alone.
struct Heading {
    Column column = Column::kUnknown;
    std::string group;       // the address a part belongs to: "home", "business", "address 1", ...
    bool formatted = false;  // the whole address in one column
};

// The first match wins, so the order of the tests matters. Type and label columns go first, since
// "phone 1 - type" also contains "phone"; exact names come before searches for a word; mail comes
// before addresses, since "e-mail address" contains both.
Heading heading_of(std::string_view text) {
    const std::string h = lower_trimmed(text);
    auto is = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), h) != names.end();
    };
    if (h.empty()) return {};
    if (h.ends_with(" type") || h.ends_with("- type") || h.ends_with("- label") || has(h, "yomi") ||
        has(h, "phonetic") ||
        is({"labels",
            "group membership",
            "categories",
            "category",
            "file as",
            "gender",
            "birthday",
            "anniversary",
            "web page",
            "website",
            "nickname",
            "job title",
            "department",
            "sensitivity",
            "priority",
            "private",
            "initials",
            "language",
            "location",
            "mileage",
            "billing information",
            "distribution lists"}))
        return Heading{Column::kIgnored, {}, false};
    if (is({"name", "full name", "display name", "formatted name", "contact name"}))
        return Heading{Column::kName, {}, false};
    if (is({"first name", "given name", "first", "firstname", "forename"})) return Heading{Column::kFirst, {}, false};
    if (is({"middle name", "additional name", "middle", "middle names"})) return Heading{Column::kMiddle, {}, false};
    if (is({"last name", "family name", "surname", "last", "lastname"})) return Heading{Column::kLast, {}, false};
    if (is({"title", "name prefix", "prefix"})) return Heading{Column::kPrefix, {}, false};
    if (is({"suffix", "name suffix"})) return Heading{Column::kSuffix, {}, false};
    if (is({"company", "organization", "organisation", "company name", "organization name", "organization 1 - name",
            "business name"}))
        return Heading{Column::kOrganisation, {}, false};
    if (is({"notes", "note", "comments", "comment"})) return Heading{Column::kNote, {}, false};
    // "e-mail display name" holds a name, not an address to write to; it passes the remaining
    // tests too and ends as kUnknown.
    if ((has(h, "e-mail") || has(h, "email") || has(h, "mail address")) && !has(h, "display"))
        return Heading{Column::kEmail, {}, false};
    // "home", "work" and "other" mean a phone when they are the whole heading; "home street" goes
    // on to the address words.
    if (has(h, "phone") || has(h, "mobile") || has(h, "fax") || has(h, "pager") || has(h, "cell") ||
        has(h, "telephone") || is({"home", "work", "other"}))
        return Heading{Column::kPhone, {}, false};
    static constexpr std::string_view kAddressWords[] = {
        "address", "street", "city",   "state",       "province", "postal",       "zip",
        "country", "region", "po box", "post office", "postcode", "neighborhood", "county"};
    // Words are tried in the order of the array, not by their place in the heading. The text
    // before the word is the group: "home street" and "home city" both give "home" and so end up
    // on one line, while plain "street" and "city" share the empty group.
    for (std::string_view word : kAddressWords) {
        const std::size_t at = h.find(word);
        if (at == std::string::npos) continue;
        std::string group = h.substr(0, at);
        while (!group.empty() && (group.back() == ' ' || group.back() == '-')) group.pop_back();
        // Google's "Address 1 - Street": the group is "address 1".
        if (group.empty() && word == "address") {
            // "address 1 - city" is cut at the dash to "address 1". Without a dash the whole
            // heading is the group, which keeps "address 1" and "address 2" apart.
            const std::size_t dash = h.find(" - ");
            group = dash == std::string::npos ? h : h.substr(0, dash);
        }
        return Heading{Column::kAddress, group, has(h, "formatted")};
    }
    return {};
}

// The six lines of a card from a row of a mapped layout: the name, the
// organisation, each address on a line, the numbers, the addresses, the note.
std::vector<std::string> card_lines_of(const std::vector<Heading>& headings, const std::vector<std::string>& row) {
    // Values are gathered by kind first and laid out afterwards, so the order of lines on the card
    // does not depend on the order of columns in the file.
    std::string full, first, middle, last, prefix, suffix, organisation, note;
    std::vector<std::string> group_order;
    std::map<std::string, std::string> addresses;
    std::map<std::string, std::string> formatted;
    std::vector<std::string> phones, mails;
    // A row may be shorter or longer than the heading row; cells without a partner are passed
    // over.
    for (std::size_t i = 0; i < headings.size() && i < row.size(); ++i) {
        const std::string value = bare(row[i]);
        if (value.empty()) continue;
        // Columns of the same kind add up, separated by a blank, instead of the last one winning.
        auto join = [&](std::string& to) { to += (to.empty() ? "" : " ") + value; };
        switch (headings[i].column) {
        case Column::kName: join(full); break;
        case Column::kFirst: join(first); break;
        case Column::kMiddle: join(middle); break;
        case Column::kLast: join(last); break;
        case Column::kPrefix: join(prefix); break;
        case Column::kSuffix: join(suffix); break;
        case Column::kOrganisation: join(organisation); break;
        case Column::kNote: note += (note.empty() ? "" : "\n") + value; break;
        case Column::kPhone:
            for (std::size_t from = 0; from < value.size();) {  // "a ::: b" holds several
                const std::size_t sep = value.find(":::", from);
                // Without a further separator, npos serves as the length and takes the rest of the
                // value. Bare pieces that turn out empty, as in "a ::: ::: b", are dropped.
                const std::string one = bare(value.substr(from, sep == std::string::npos ? sep : sep - from));
                if (!one.empty()) phones.push_back(one);
                from = sep == std::string::npos ? value.size() : sep + 3;
            }
            break;
        case Column::kEmail:
            for (std::size_t from = 0; from < value.size();) {
                const std::size_t sep = value.find(":::", from);
                const std::string one = bare(value.substr(from, sep == std::string::npos ? sep : sep - from));
                if (!one.empty()) mails.push_back(one);
                from = sep == std::string::npos ? value.size() : sep + 3;
            }
            break;
        case Column::kAddress: {
            const std::string& group = headings[i].group;
            // Must run before either map gets its entry, or the group would look already seen. The
            // list keeps groups in column order, which the maps, sorted by key, would lose.
            if (!addresses.contains(group) && !formatted.contains(group)) group_order.push_back(group);
            std::string flat = value;
            // Line feeds become blanks and carriage returns vanish, so an address of several lines
            // ends up on one, with a single blank for each CR LF pair.
            std::replace(flat.begin(), flat.end(), '\n', ' ');
            flat.erase(std::remove(flat.begin(), flat.end(), '\r'), flat.end());
            if (headings[i].formatted)
                formatted[group] = flat;
            else
                addresses[group] += (addresses[group].empty() ? "" : " ") + flat;
            break;
        }
        default: break;
        }
    }
    std::vector<std::string> lines;
    auto add = [&](const std::string& line) {
        if (!bare(line).empty()) lines.push_back(bare(line));
    };
    std::string name = full;
    // The parts are used when no full name column had a value. Their order is fixed: "Dr", "Ann",
    // "Lee" gives "Dr Ann Lee" even if the last name came first in the file.
    if (name.empty())
        for (const std::string* part : {&prefix, &first, &middle, &last, &suffix})
            if (!part->empty()) name += (name.empty() ? "" : " ") + *part;
    // Without a name the organisation takes the first line, and the test below keeps it from
    // appearing twice.
    add(name.empty() ? organisation : name);
    if (!name.empty()) add(organisation);
    // A formatted address replaces the parts of its group, so the same address is not written
    // twice.
    for (const std::string& group : group_order) add(formatted.contains(group) ? formatted[group] : addresses[group]);
    for (const std::string& p : phones) add(p);
    for (const std::string& m : mails) add(m);
    std::size_t from = 0;
    // Each line of the note takes a card line of its own. The note comes last, so when there are
    // more than six lines it is the first to be cut by card_text_of_lines.
    for (std::size_t end; (end = note.find('\n', from)) != std::string::npos; from = end + 1)
        add(note.substr(from, end - from));
    add(note.substr(from));
    return lines;
}

std::string plain_amount(const calendar::Amount& amount) {
    std::string text = calendar::format_amount(amount);
    // If the text is all blanks the search gives npos, erase clears everything, and the "0.00"
    // below stands in.
    text.erase(0, text.find_first_not_of(' '));
    return text.empty() ? "0.00" : text;
}

// ISO 8601, so that a spreadsheet reads it as a date.
std::string iso_date(calendar::PackedDate d) {
    return std::to_string(calendar::year_of(d)) + "-" + calendar::two_digits(calendar::month_of(d)) + "-" +
           calendar::two_digits(calendar::day_of(d));
}

// 24-hour "HH:MM", "24:00" for the end of the day; empty for no time or an
// impossible one.
std::string clock_time(int t) {
    // Tested first because 24 hours would fail the range check that follows.
    if (t == 2400) return "24:00";
    // 0 counts as no time, so 5 gives "00:05" but the start of the day gives an empty cell. 1275
    // is refused for its 75 minutes.
    if (t <= 0 || t / 100 > 23 || t % 100 > 59) return {};
    return calendar::two_digits(t / 100) + ":" + calendar::two_digits(t % 100);
}

std::string status_word(const accountant::Record& r) {
    switch (r.status) {
    case accountant::kCompleted: return "completed";
    case accountant::kPerpetual: return "perpetual";
    // A status other than the two above is written as active, so a new status needs its own case
    // here.
    default: return "active";
    }
}

}  // namespace

// Cells are quoted when they hold a comma, a quote or a line end; an empty cell is written as
// nothing between its commas.
std::string csv_row(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) row += ',';
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            row += f;
            continue;
        }
        row += '"';
        // A quote inside a quoted cell is doubled, which read_csv undoes: 5" pipe is written as
        // "5"" pipe".
        for (char c : f) row += c == '"' ? std::string("\"\"") : std::string(1, c);
        row += '"';
    }
    return row += "\r\n";
}

// One pass over the characters with a single state, inside or outside quotes. Inside, commas and
// line ends are plain data. Rows may differ in length; the callers check that.
std::vector<std::vector<std::string>> read_csv(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    // A row starts with one empty cell, and end_row restores it after the move, so row.back() is
    // valid throughout.
    std::vector<std::string> row(1);
    bool quoted = false, field_started = false;
    auto end_row = [&] {
        // A blank line yields no row, but a line of just "" does: field_started records that a
        // cell was there although its text is empty.
        if (row.size() > 1 || !row[0].empty() || field_started) rows.push_back(std::move(row));
        row.assign(1, std::string{});
        field_started = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"')
                row.back() += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                row.back() += text[++i];
            else
                quoted = false;
        } else if (c == '"') {
            // A quote opens quoting wherever it stands in a cell, so ab"c,d" reads as the one cell
            // abc,d.
            quoted = field_started = true;
        } else if (c == ',') {
            row.emplace_back();
            field_started = true;
        } else if (c == '\n') {
            // A carriage return before a line feed, or as the last character of the text, is
            // dropped. Elsewhere it stays in the cell, so a lone one does not end a row.
            end_row();
        } else if (c != '\r' || (i + 1 < text.size() && text[i + 1] != '\n')) {
            row.back() += c;
        }
    }
    // An unclosed quote has taken in the rest of the text as one cell, so the rows after it are
    // lost and the file is refused.
    if (quoted) throw ImportFailed("the file ends inside a quoted field");
    // Closes a last row that has no line end; after a final line end nothing is pending and no row
    // is added.
    end_row();
    return rows;
}

// The heading row is written even for an empty list. Reading such a file back gives "no cards in
// the file".
std::string cards_csv(const std::vector<std::string>& card_texts) {
    std::string out = csv_row(kCardHeadings);
    for (const std::string& text : card_texts) {
        const CardLines lines = utf8_lines_of_card(text);
        out += csv_row({lines.begin(), lines.end()});
    }
    return out;
}

std::vector<std::string> read_card_rows(std::string_view text, ImportReport& report) {
    std::vector<std::vector<std::string>> rows = read_csv(text);
    std::vector<std::string> cards;
    if (rows.empty()) throw ImportFailed("no cards in the file");
    std::vector<Heading> headings;
    for (const std::string& field : rows[0]) headings.push_back(heading_of(field));
    // The size is compared first because is_card_heading relies on it.
    const bool kelm_heading = rows[0].size() == kCardHeadings.size() && is_card_heading(rows[0]);
    // One recognised column is enough to take the first row as another program's headings; ignored
    // ones do not count.
    const auto known = std::count_if(headings.begin(), headings.end(), [](const Heading& h) {
        return h.column != Column::kUnknown && h.column != Column::kIgnored;
    });
    // Another program's heading row: its columns mapped into the six lines.
    if (!kelm_heading && known > 0) {
        // Every column whose values go nowhere is named, the known ones
        // (Birthday, Nickname) as well as those Kelm has never heard of.
        std::string dropped;
        for (std::size_t i = 0; i < headings.size(); ++i)
            if ((headings[i].column == Column::kUnknown || headings[i].column == Column::kIgnored) &&
                !bare(rows[0][i]).empty())
                dropped += (dropped.empty() ? "" : ", ") + bare(rows[0][i]);
        if (!dropped.empty()) report.notes.push_back("columns not kept: " + dropped);
        // Starts past the heading row, which counts as row 1, so the first card is reported as
        // "row 2". Blank lines do not count, since read_csv leaves them out.
        for (std::size_t i = 1; i < rows.size(); ++i)
            cards.push_back(
                card_text_of_lines(card_lines_of(headings, rows[i]), "row " + std::to_string(i + 1), report));
        if (cards.empty()) throw ImportFailed("no cards in the file, only its heading row");
        return cards;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string where = "row " + std::to_string(i + 1);
        // Without usable headings nothing says which cell is which, so a single row of another
        // length refuses the whole file. A row of six empty cells passes and becomes a blank card,
        // which CardImport::add skips.
        if (rows[i].size() != kCardHeadings.size()) {
            std::string columns;
            // The message quotes at most twelve cells of the first row, to stay readable for wide
            // files.
            for (std::size_t c = 0; c < rows[0].size() && c < 12; ++c)
                columns += (columns.empty() ? "" : ", ") + ("\"" + bare(rows[0][c]) + "\"");
            if (rows[0].size() > 12) columns += ", ...";
            throw ImportFailed(where + " has " + std::to_string(rows[i].size()) +
                               " columns, not the six of a card, and the first row (" + columns +
                               ") names no column of an address book that Kelm knows (Name, First Name, Last Name, "
                               "Company, Address, Phone, E-mail, Notes, ...)");
        }
        // Without the heading row the first row is itself a card and is kept.
        if (i == 0 && kelm_heading) continue;
        cards.push_back(card_text_of_lines(rows[i], where, report));
    }
    if (cards.empty()) throw ImportFailed("no cards in the file");
    return cards;
}

std::string report_csv(std::span<const accountant::Record> records) {
    using accountant::Record;
    std::string out =
        csv_row({"date", "time", "amount", "taxable", "kind", "business/personal", "status", "description"});
    calendar::Amount total{};
    for (const Record& r : records) {
        // The total covers all records passed in, whatever their kind or status, and adds the
        // amounts themselves, not their printed text.
        calendar::add_amounts(total, total, r.amount);
        out +=
            csv_row({iso_date(r.date), clock_time(r.time), plain_amount(r.amount),
                     r.has(accountant::kTaxable) ? "taxable" : "non-taxable",
                     r.has(accountant::kAppointment) ? "appointment" : "obligation",
                     r.has(accountant::kBusiness) ? "business" : "personal", status_word(r), utf8_of_cp437(r.text())});
    }
    // Padded to the same eight cells as the heading, so the sum stands under "amount".
    return out += csv_row({"total", "", plain_amount(total), "", "", "", "", ""});
}

}  // namespace kelm::interchange
