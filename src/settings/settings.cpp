// SPDX-License-Identifier: MIT
#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

// Only the parser is used; the formatters stay out of the build.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace kelm::settings {

namespace {

using calendar::DateOrder;

// The position of a name is the value of its DateOrder: date_order_named casts the index to the
// enumerator and name_of casts it back. The order here must stay in step with the enumeration.
constexpr std::string_view kDateOrderNames[] = {"mdy", "dmy", "ymd"};
// Said of a file that was not read at all.
constexpr std::string_view kNotRead = "; the file is not read, every setting has its built-in value";

// The comparison is exact, so "DMY" or a name with blanks around it gives nothing, and the caller
// words the error.
std::optional<DateOrder> date_order_named(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kDateOrderNames); ++i)
        if (name == kDateOrderNames[i]) return static_cast<DateOrder>(i);
    return std::nullopt;
}

std::string_view name_of(DateOrder order) { return kDateOrderNames[static_cast<std::size_t>(order)]; }

bool is_control(char c) {
    // The cast matters where char is signed: the bytes of a UTF-8 character from 0x80 up would be
    // negative there and pass for control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Appends a control character as TOML escapes it: \n, \r, \t or \u00XX.
void append_control(std::string& out, char c) {
    if (c == '\n') {
        out += "\\n";
    } else if (c == '\r') {
        out += "\\r";
    } else if (c == '\t') {
        out += "\\t";
    } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(c);
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string toml_string(std::string_view text) {
    std::string out = "\"";
    // Bytes from 0x80 up are copied as they are, so UTF-8 text stays readable in the file.
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (is_control(c)) {
            append_control(out, c);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Joins the numbers with a comma and a blank, {10, 30} giving "10, 30". Both the file's list,
// which adds the brackets, and the text of describe() are made from it.
std::string lead_list(const std::vector<int>& leads) {
    std::string out;
    for (const int lead : leads) out += (out.empty() ? "" : ", ") + std::to_string(lead);
    return out;
}

// A key's value as the file holds it: "\"dmy\"", "true".
std::string value_text(const Settings& s, std::string_view key) {
    // Every branch yields text that can stand after "key = " in the file, strings quoted and
    // escaped. The last return serves "colour" without testing for it, so a key that has no branch
    // here would get the colour's value.
    if (key == "print") return toml_string(s.print);
    if (key == "alarm_command") return toml_string(s.alarm_command);
    if (key == "dates") return toml_string(name_of(s.dates));
    if (key == "day_marks") return s.day_marks ? "true" : "false";
    if (key == "lead_times") return "[" + lead_list(s.lead_times) + "]";
    if (key == "untimed_hour") return std::to_string(s.untimed_hour);
    if (key == "sync_vdir") return toml_string(s.sync_vdir);
    if (key == "sync_command") return toml_string(s.sync_command);
    if (key == "sync_conflicts") return toml_string(s.sync_conflicts);
    return toml_string(s.colour ? "auto" : "never");
}

// Just these six lower-case words count; anything else gives nothing, which assign() turns into an
// error.
std::optional<bool> switch_named(std::string_view text) {
    if (text == "true" || text == "on" || text == "yes") return true;
    if (text == "false" || text == "off" || text == "no") return false;
    return std::nullopt;
}

// The string keys' checks: an error message, or nothing when the value is good.
std::optional<std::string> check_command(std::string_view key, std::string_view value, bool may_be_empty) {
    // An empty text stands for "no command" where the caller allows it. A text of blanks alone is
    // not empty and fails in split_command, which finds no word in it.
    if (value.empty() && may_be_empty) return std::nullopt;
    if (!split_command(value))
        return std::string(key) + ": " + toml_string(value) + " is not a command (empty, or a quote not closed)";
    return std::nullopt;
}

bool is_switch_key(std::string_view key) { return key == "day_marks"; }
bool is_reminder_key(std::string_view key) { return key == "lead_times" || key == "untimed_hour"; }

constexpr int kMostLeadTimes = 8;
// Stands for a word that is not a number. It lies below both permitted ranges, so the range checks
// of set_lead_times and set_untimed_hour refuse it with their usual messages and no separate error
// path is needed.
constexpr std::int64_t kNotANumber = std::numeric_limits<std::int64_t>::min();
constexpr int kLongestLead = 24 * 60;

// The list is built aside and assigned at the end, so a refused value leaves the settings as they
// were.
std::optional<std::string> set_lead_times(Settings& s, const std::vector<std::int64_t>& minutes) {
    constexpr const char* kWhat = "lead_times: one to eight numbers of minutes, 0 to 1440";
    // The count is taken before duplicates are dropped: nine numbers are refused even if some are
    // equal.
    if (minutes.empty() || minutes.size() > kMostLeadTimes) return kWhat;
    std::vector<int> leads;
    for (const std::int64_t m : minutes) {
        if (m < 0 || m > kLongestLead) return kWhat;
        // A repeated lead time is kept once, at its first place: 10, 30, 10 becomes 10, 30.
        if (std::find(leads.begin(), leads.end(), m) == leads.end()) leads.push_back(static_cast<int>(m));
    }
    s.lead_times = leads;
    return std::nullopt;
}

// -1 is no hour: untimed items are not warned of.
std::optional<std::string> set_untimed_hour(Settings& s, std::int64_t hour) {
    if (hour < -1 || hour > 23) return "untimed_hour: an hour, 0 to 23 (-1 for none)";
    s.untimed_hour = static_cast<int>(hour);
    return std::nullopt;
}

// "10, 30" or "9": the reminder keys as kelm-config takes them; "none" for no untimed hour.
std::optional<std::string> assign_reminder_key(Settings& s, std::string_view key, std::string_view value) {
    // Splits the value at its commas, turns the pieces into numbers and leaves the range checks to
    // the same setters that the file's values go through.
    std::vector<std::int64_t> numbers;
    if (key == "untimed_hour" && value == "none") {
        s.untimed_hour = -1;
        return std::nullopt;
    }
    // The loop also runs when at equals the size, so an empty value or a comma at the end yields
    // an empty word, which is refused. For "10, 30" the words end at 2 and 6, and at becomes 3 and
    // then 7, which stops the loop.
    for (std::size_t at = 0; at <= value.size();) {
        std::size_t end = value.find(',', at);
        if (end == std::string_view::npos) end = value.size();
        std::string_view word = value.substr(at, end - at);
        while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
        while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
        // The starting value counts when the digits overflow: from_chars then reads to the end of
        // the word but leaves n alone, so n is still kNotANumber.
        std::int64_t n = kNotANumber;
        // The whole word has to be used up. In "10x" from_chars stops at the 'x', and the 10 it
        // has stored is thrown away.
        if (word.empty() || std::from_chars(word.data(), word.data() + word.size(), n).ptr != word.data() + word.size())
            n = kNotANumber;
        numbers.push_back(n);
        at = end + 1;
    }
    if (key == "lead_times") return set_lead_times(s, numbers);
    // The hour must be a single number; "9, 10" gives two and is refused like a word that is no
    // number.
    return set_untimed_hour(s, numbers.size() == 1 ? numbers[0] : kNotANumber);
}

// The counterpart of assign_reminder_key for values the TOML parser has already typed. Both end in
// the same setters, so the limits are the same by either way.
std::optional<std::string> set_reminder_key(Settings& s, std::string_view key, const toml::node& node) {
    if (key == "untimed_hour") {
        if (const auto* hour = node.as_integer()) return set_untimed_hour(s, hour->get());
        return "untimed_hour: an hour, 0 to 23 (-1 for none)";
    }
    std::vector<std::int64_t> minutes;
    // A single number is taken as a list of one. A node that is neither a number nor a list leaves
    // minutes empty, which set_lead_times refuses.
    if (const auto* one = node.as_integer()) {
        minutes.push_back(one->get());
    } else if (const auto* list = node.as_array()) {
        // An element that gives no whole number becomes -1, which is below the range, so one bad
        // element refuses the whole list.
        for (const toml::node& element : *list) minutes.push_back(element.value<std::int64_t>().value_or(-1));
    }
    return set_lead_times(s, minutes);
}
// These are the keys that set_string has a branch for, and the two must be kept in step:
// set_from_node and with_fallback treat a key missing here as unknown.
bool is_string_key(std::string_view key) {
    return key == "print" || key == "alarm_command" || key == "dates" || key == "colour" || key == "sync_vdir" ||
           key == "sync_command" || key == "sync_conflicts";
}
std::string unknown_key(std::string_view key) { return "unknown key '" + std::string(key) + "'"; }

// Checks the value before storing it, so an error leaves the settings untouched. The file and
// assign() both come through here.
std::optional<std::string> set_string(Settings& s, std::string_view key, std::string_view value) {
    if (key == "print") {
        // "file" is a reserved word and not a command, so it skips the check. Print may not be
        // empty, unlike the alarm and sync commands.
        if (value != "file")
            if (auto error = check_command(key, value, false)) return error;
        s.print = value;
    } else if (key == "alarm_command") {
        if (auto error = check_command(key, value, true)) return error;
        s.alarm_command = value;
    } else if (key == "dates") {
        const std::optional<DateOrder> order = date_order_named(value);
        if (!order) return "dates: " + toml_string(value) + " is not \"mdy\", \"dmy\" or \"ymd\"";
        s.dates = *order;
    } else if (key == "colour") {
        if (value != "auto" && value != "never")
            return "colour: " + toml_string(value) + " is not \"auto\" or \"never\"";
        s.colour = value == "auto";
    } else if (key == "sync_vdir") {
        s.sync_vdir = value;
    } else if (key == "sync_command") {
        if (auto error = check_command(key, value, true)) return error;
        s.sync_command = value;
    } else if (key == "sync_conflicts") {
        if (value != "keep-both" && value != "local" && value != "remote")
            return "sync_conflicts: " + toml_string(value) + " is not \"keep-both\", \"local\" or \"remote\"";
        s.sync_conflicts = value;
    } else {
        // Reached through assign(), which sends every key that is neither a reminder key nor a
        // switch here; set_from_node has sorted out unknown keys before.
        return unknown_key(key);
    }
    return std::nullopt;
}

std::optional<std::string> set_switch(Settings& s, std::string_view key, bool on) {
    if (!is_switch_key(key)) return unknown_key(key);
    // The key is not looked at again, because is_switch_key accepts day_marks alone. A second
    // switch would need a choice here as well as in value_text.
    s.day_marks = on;
    return std::nullopt;
}

// "a whole number": what a node holds, for a message about a value of the wrong type.
std::string_view kind_of(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "a list";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date and time";
    case toml::node_type::none: break;
    }
    return "no value";
}

// The key decides which type the node must have, and the node is not converted: day_marks = "true"
// is reported as "a string, not true or false", although assign() takes that word.
std::optional<std::string> set_from_node(Settings& s, std::string_view key, const toml::node& node) {
    if (is_reminder_key(key)) return set_reminder_key(s, key, node);
    if (is_switch_key(key)) {
        if (const auto* flag = node.as_boolean()) return set_switch(s, key, flag->get());
        return std::string(key) + ": " + std::string(kind_of(node)) + ", not true or false";
    }
    // The test for an unknown key comes before the test of the type, so a misspelt key is reported
    // as unknown whatever value it holds.
    if (!is_string_key(key)) return unknown_key(key);
    if (const auto* text = node.as_string()) return set_string(s, key, text->get());
    return std::string(key) + ": " + std::string(kind_of(node)) + ", not a quoted string";
}

// A problem of one key, with what the run uses instead: the built-in value,
// or nothing for a key that is not Kelm's.
std::string with_fallback(std::string_view key, const std::string& error) {
    if (!is_switch_key(key) && !is_string_key(key) && !is_reminder_key(key)) return error + "; it is left out";
    // The values named in the message come from a fresh Settings, so they follow the defaults of
    // the type. They are what the run uses, since a refused value is never stored over them.
    const Settings built_in;
    // These keys get words in brackets instead of the file's notation, in which an empty string or
    // -1 would tell the reader little.
    const std::string value = key == "alarm_command" || key == "sync_command" ? "(no command)"
                              : key == "untimed_hour"                         ? "(no hour)"
                              : key == "sync_vdir"                            ? "(none)"
                                                                              : value_text(built_in, key);
    return error + "; the built-in value " + value + " is used";
}

// A line of a file, and its line end ("\n", "\r\n", or none for the last).
struct TextLine {
    std::string body;
    std::string end;
};

// Nothing is lost in the split: joining every body and end gives the text back byte for byte.
// "a\r\nb" becomes "a" with "\r\n" and "b" with no end, and a line end at the very end of the text
// adds no empty line after it.
std::vector<TextLine> lines_of(std::string_view text) {
    std::vector<TextLine> lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view body = text.substr(0, newline);
        // Without a newline the rest of the text is the last line, and removing all of it ends the
        // loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (newline == std::string_view::npos) {
            lines.push_back({std::string(body), ""});
        } else if (body.ends_with('\r')) {
            lines.push_back({std::string(body.substr(0, body.size() - 1)), "\r\n"});
        } else {
            lines.push_back({std::string(body), "\n"});
        }
    }
    return lines;
}

bool same_value(const toml::node& a, const toml::node& b) {
    if (a.is_string() && b.is_string()) return a.as_string()->get() == b.as_string()->get();
    if (a.is_boolean() && b.is_boolean()) return a.as_boolean()->get() == b.as_boolean()->get();
    return false;
}

// The comment after a key's value on its last line, with the blanks before
// it; empty when there is none. The parser tells where the value ends: the
// comment starts at the first '#' before which the lines still give the key
// the same value (a '#' inside a quoted value does not).
std::string comment_after_value(const std::vector<TextLine>& lines, std::size_t first, std::size_t last,
                                const std::string& key) {
    // The key's lines are parsed as a small document of their own. Earlier lines go in front
    // whole, so a value that spans several lines is still complete when its last line is cut.
    std::string before;
    for (std::size_t i = first; i < last; ++i) before += lines[i].body + lines[i].end;
    const std::string& line = lines[last].body;
    toml::table whole;
    try {
        whole = toml::parse(before + line);
    } catch (const toml::parse_error&) {
        // If the lines do not parse by themselves, or do not give the key, the result is empty and
        // no comment is carried over.
        return {};
    }
    const toml::node* value = whole.get(key);
    if (value == nullptr) return {};
    // In print = "lpr #1" # office the cut at the first '#' leaves the quote open and does not
    // parse, so the search goes on. The cut at the second gives the same value, and the comment
    // starts there.
    for (std::size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1)) {
        try {
            const toml::table cut = toml::parse(before + line.substr(0, hash));
            const toml::node* cut_value = cut.get(key);
            if (cut_value == nullptr || !same_value(*value, *cut_value)) continue;
        } catch (const toml::parse_error&) {
            continue;
        }
        // Goes back over the blanks before the '#', so the comment keeps its distance from the new
        // value: dates = "dmy"  # order yields the two blanks and "# order".
        const std::size_t blanks = line.find_last_not_of(" \t", hash == 0 ? 0 : hash - 1);
        return line.substr(blanks == std::string::npos ? 0 : blanks + 1);
    }
    return {};
}

// One line of text: the parser's messages may quote a line end or a tab it saw.
std::string on_one_line(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (is_control(c))
            append_control(out, c);
        else
            out += c;
    }
    return out;
}

// The line counts from 1, as the parser gives it. Passing the text through on_one_line makes every
// problem a single line.
std::string problem_at(int line, const std::string& text) {
    return std::string(kFileName) + " line " + std::to_string(line) + ": " + on_one_line(text);
}

}  // namespace

std::vector<std::string> Settings::print_command() const {
    // Has to come before the split, which would otherwise return "file" as the name of a command.
    // An empty list therefore means that there is no command to run.
    if (print == "file") return {};
    return split_command(print).value_or(std::vector<std::string>{});
}

std::vector<std::string> Settings::alarm_words() const {
    // An empty setting has no words, so split_command gives nothing and the caller gets an empty
    // list.
    return split_command(alarm_command).value_or(std::vector<std::string>{});
}

std::vector<std::string> Settings::sync_command_words() const {
    return split_command(sync_command).value_or(std::vector<std::string>{});
}

// Splits a command into words much as a shell does, without expanding anything: lpr -P "my office"
// gives lpr, -P and my office. Nothing is returned for a quote left open or a text without words;
// check_command relies on that to refuse a value.
std::optional<std::vector<std::string>> split_command(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word because a word may be empty: '' opens a word without adding a character
    // and still yields one.
    bool in_word = false;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Between single quotes every character stands for itself, the backslash too.
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (quote == '"') {
            // Between double quotes a backslash escapes just a quote or another backslash; before
            // any other character it is kept, so "a\b" keeps all three characters.
            if (c == '"')
                quote = 0;
            else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
                word += text[++i];
            else
                word += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) words.push_back(std::move(word));
            // A string that has been moved from has no specified content, so it is emptied before
            // the next word is collected.
            word.clear();
            in_word = false;
        } else {
            in_word = true;
            // A quote does not end the word around it: a'b c'd is the one word "ab cd". Outside
            // quotes a backslash takes the next character as it is, and one at the very end of the
            // text is kept.
            if (c == '\'' || c == '"')
                quote = c;
            else if (c == '\\' && i + 1 < text.size())
                word += text[++i];
            else
                word += c;
        }
    }
    if (quote != 0) return std::nullopt;
    // The last word has no blank after it to close it, so it is added here.
    if (in_word) words.push_back(std::move(word));
    if (words.empty()) return std::nullopt;
    return words;
}

SettingsFile parse_settings(std::string_view text) {
    SettingsFile file;
    toml::table table;
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error& error) {
        // A syntax error gives one problem and the built-in settings, because the table is not
        // walked at all.
        file.problems.push_back(problem_at(static_cast<int>(error.source().begin.line),
                                           std::string(error.description()) + std::string(kNotRead)));
        return file;
    }
    std::vector<std::pair<int, std::string>> lines;  // the table's keys come in name order
    for (const auto& [key, node] : table) {
        // Keys are judged one by one: a bad value costs that key alone, and the others still take
        // effect.
        if (auto error = set_from_node(file.settings, key.str(), node))
            lines.emplace_back(static_cast<int>(key.source().begin.line), with_fallback(key.str(), *error));
    }
    // Pairs sort by line first, so the problems come in the order in which the reader meets them
    // in the file.
    std::sort(lines.begin(), lines.end());
    for (const auto& [line, message] : lines) file.problems.push_back(problem_at(line, message));
    return file;
}

// There are three outcomes: the text, a problem, or neither when the file does not exist. A
// missing file is no problem, since every key may be left out.
SettingsText read_settings_text(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kFileName;
    std::error_code ec;
    // This form reports through ec instead of throwing, and it follows a symbolic link, so a link
    // to a plain file is read like the file.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    auto unread = [](const std::string& why) {
        return SettingsText{std::nullopt, std::string(kFileName) + " " + why + std::string(kNotRead)};
    };
    if (!std::filesystem::is_regular_file(status)) return unread("is not a plain file");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return unread("cannot be read");
    // The size is tested before anything is read, so an oversized file is never loaded into
    // memory.
    if (size > kMaximumFileSize) return unread("is larger than " + std::to_string(kMaximumFileSize) + " bytes");
    // Binary mode keeps "\r\n" as it stands in the file on systems that would translate it.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Inserting a stream buffer that yields no characters sets the fail bit, so for a file of size
    // 0 a failure here is not an error.
    if (!(in && text << in.rdbuf()) && size != 0) return unread("cannot be read");
    return {text.str(), std::nullopt};
}

SettingsFile read_settings(const std::filesystem::path& folder) {
    const SettingsText read = read_settings_text(folder);
    // A file that could not be read gives the built-in settings with its one problem; a missing
    // file gives the same settings with none.
    if (read.problem) return SettingsFile{{}, {*read.problem}};
    return read.text ? parse_settings(*read.text) : SettingsFile{};
}

// Sets one key from plain text, where the file has typed values: "on" will do for a switch and
// "10, 30" for the lead times. An error is returned without the note on the built-in value, and
// the settings then keep what they had.
std::optional<std::string> assign(Settings& settings, std::string_view key, std::string_view value) {
    if (is_reminder_key(key)) return assign_reminder_key(settings, key, value);
    if (is_switch_key(key)) {
        const std::optional<bool> on = switch_named(value);
        if (!on) return std::string(key) + ": " + toml_string(value) + " is not on or off";
        return set_switch(settings, key, *on);
    }
    return set_string(settings, key, value);
}

const std::vector<std::string_view>& key_names() {
    // Built at the first call and shared afterwards, so the reference stays valid. A new key needs
    // a branch in value_text as well as its name here.
    static const std::vector<std::string_view> names = {"print",        "alarm_command", "dates",        "day_marks",
                                                        "colour",       "lead_times",    "untimed_hour", "sync_vdir",
                                                        "sync_command", "sync_conflicts"};
    return names;
}

std::string to_toml(const Settings& s) {
    std::ostringstream out;
    // The values go through value_text, so quotes and backslashes in a command come out escaped.
    // An untimed hour below 0 is written as a commented-out example line instead of a value.
    out << "# Kelm's settings; every key may be left out (see kelm.toml(5)).\n"
        << "\n# \"file\" appends listings to PRINTER.TXT; a command such as \"lpr -P office\" gets them.\n"
        << "print = " << value_text(s, "print") << "\n"
        << "\n# Run when an alarm starts ringing, with the item's time and description.\n"
        << "alarm_command = " << value_text(s, "alarm_command") << "\n"
        << "\n# \"mdy\", \"dmy\" or \"ymd\".\n"
        << "dates = " << value_text(s, "dates") << "\n"
        << "\n# Marks the days of the month calendar that hold an active item.\n"
        << "day_marks = " << value_text(s, "day_marks") << "\n"
        << "\n# \"never\" draws as on a terminal without colours.\n"
        << "colour = " << value_text(s, "colour") << "\n"
        << "\n# Reminders (kelm remind): minutes before a timed item, one warning each.\n"
        << "lead_times = " << value_text(s, "lead_times") << "\n"
        << "\n# The hour at which an item without a time is warned of; left out, never.\n"
        << (s.untimed_hour < 0 ? "# untimed_hour = 9" : "untimed_hour = " + value_text(s, "untimed_hour")) << "\n"
        << "\n# kelm sync: the vdir, the command that carries it to the server, and what a change on\n"
        << "# both sides becomes (\"keep-both\", \"local\" or \"remote\").\n"
        << "sync_vdir = " << value_text(s, "sync_vdir") << "\n"
        << "sync_command = " << value_text(s, "sync_command") << "\n"
        << "sync_conflicts = " << value_text(s, "sync_conflicts") << "\n";
    return out.str();
}

// Changes the named keys within the text itself, so that the user's other lines, their order and
// their comments stay. Nothing is returned if the text does not parse or a key's position does not
// fit its lines; no partly edited text gets out.
std::optional<std::string> with_keys_set(std::string_view text, const Settings& settings,
                                         const std::vector<std::string>& keys) {
    toml::table table;
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
    std::vector<TextLine> lines = lines_of(text);
    // The first line decides which line end appended keys get; an empty text gets "\n".
    const std::string line_end = !lines.empty() && lines.front().end == "\r\n" ? "\r\n" : "\n";
    struct Change {
        std::size_t first, last;  // the key's lines, from 0
        std::string body;
    };
    // Edits are collected first and made after the loop, because the positions the parser gave
    // hold for the unchanged text.
    std::vector<Change> changes;
    std::vector<std::string> appended;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string& key = keys[k];
        if (std::find(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(k), key) !=
            keys.begin() + static_cast<std::ptrdiff_t>(k))
            continue;  // named twice: the value is set once
        const std::string assignment = key + " = " + value_text(settings, key);
        const auto found = table.find(key);
        if (found == table.end()) {
            // A key the text does not have yet is added after the last line, in the order of keys.
            appended.push_back(assignment);
            continue;
        }
        const std::size_t first = found->first.source().begin.line - 1;
        const std::size_t last = found->second.source().end.line - 1;
        // Both values are used as indexes below, so they are checked against the split lines
        // first.
        if (first > last || last >= lines.size()) return std::nullopt;
        const std::string& opening = lines[first].body;
        // The blanks before the key are kept, so an indented line stays indented.
        const std::string indent = opening.substr(0, opening.find_first_not_of(" \t"));
        changes.push_back({first, last, indent + assignment + comment_after_value(lines, first, last, key)});
    }
    // From the bottom up, so that the lines of the changes still to make stay where they were.
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.first > b.first; });
    for (const Change& change : changes) {
        lines[change.first].body = change.body;
        // The new value fits on one line, so the first line takes the line end of the last, and
        // the lines between are erased. A file that ended without a newline still does. For a
        // value on a single line the erased range is empty.
        lines[change.first].end = lines[change.last].end;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(change.first) + 1,
                    lines.begin() + static_cast<std::ptrdiff_t>(change.last) + 1);
    }
    // Without this a key added after an unfinished last line would run on in that line.
    if (!appended.empty() && !lines.empty() && lines.back().end.empty()) lines.back().end = line_end;
    for (const std::string& assignment : appended) lines.push_back({assignment, line_end});
    std::string out;
    // Lines that were not touched go back with their own ends, so a file that mixes "\n" and
    // "\r\n" keeps the mixture.
    for (const TextLine& line : lines) out += line.body + line.end;
    return out;
}

// Made for reading and not for parsing: strings appear without quotes or escapes, and empty ones
// as "none". Lead times of 10 and 30 read "10, 30 minutes before a timed item", and an untimed
// hour of 9 reads "reminded at 9:00".
std::string describe(const Settings& s) {
    std::ostringstream out;
    out << "Listings:            "
        << (s.print == "file" ? std::string("appended to PRINTER.TXT") : "sent to the command " + s.print)
        << "\nAlarm command:       " << (s.alarm_command.empty() ? std::string("none") : s.alarm_command)
        << "\nDates:               " << name_of(s.dates) << " (" << calendar::date_form(s.dates) << ")"
        << "\nDay marks:           " << (s.day_marks ? "on" : "off")
        << "\nColours:             " << (s.colour ? "where the terminal has them" : "never")
        << "\nReminders:           " << lead_list(s.lead_times) << " minutes before a timed item"
        << "\nUntimed items:       "
        << (s.untimed_hour < 0 ? std::string("no reminder") : "reminded at " + std::to_string(s.untimed_hour) + ":00")
        << "\nSync vdir:           " << (s.sync_vdir.empty() ? std::string("none") : s.sync_vdir)
        << "\nSync command:        " << (s.sync_command.empty() ? std::string("none") : s.sync_command)
        << "\nSync conflicts:      " << s.sync_conflicts << "\n";
    return out.str();
}

}  // namespace kelm::settings
