#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>

// Only the parser is used; the formatters stay out of the build.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace kelm::settings {

namespace {

using calendar::DateOrder;

constexpr std::string_view kDateOrderNames[] = {"mdy", "dmy", "ymd"};

std::optional<DateOrder> date_order_named(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kDateOrderNames); ++i)
        if (name == kDateOrderNames[i]) return static_cast<DateOrder>(i);
    return std::nullopt;
}

std::string_view name_of(DateOrder order) { return kDateOrderNames[static_cast<std::size_t>(order)]; }

std::optional<bool> switch_named(std::string_view text) {
    if (text == "true" || text == "on" || text == "yes") return true;
    if (text == "false" || text == "off" || text == "no") return false;
    return std::nullopt;
}

// The string keys' checks: an error message, or nothing when the value is good.
std::optional<std::string> check_command(std::string_view key, std::string_view value, bool may_be_empty) {
    if (value.empty() && may_be_empty) return std::nullopt;
    if (!split_command(value)) return std::string(key) + ": not a command (empty, or a quote not closed)";
    return std::nullopt;
}

bool is_switch_key(std::string_view key) { return key == "day_marks"; }
bool is_reminder_key(std::string_view key) { return key == "lead_times" || key == "untimed_hour"; }

constexpr int kMostLeadTimes = 8;
constexpr int kLongestLead = 24 * 60;

std::optional<std::string> set_lead_times(Settings& s, const std::vector<std::int64_t>& minutes) {
    constexpr const char* kWhat = "lead_times: one to eight numbers of minutes, 0 to 1440";
    if (minutes.empty() || minutes.size() > kMostLeadTimes) return kWhat;
    std::vector<int> leads;
    for (const std::int64_t m : minutes) {
        if (m < 0 || m > kLongestLead) return kWhat;
        if (std::find(leads.begin(), leads.end(), m) == leads.end()) leads.push_back(static_cast<int>(m));
    }
    s.lead_times = leads;
    return std::nullopt;
}

std::optional<std::string> set_untimed_hour(Settings& s, std::int64_t hour) {
    if (hour < 0 || hour > 23) return "untimed_hour: an hour, 0 to 23";
    s.untimed_hour = static_cast<int>(hour);
    return std::nullopt;
}

// "10, 30" or "9": the reminder keys as kelm-config takes them; "none" for no untimed hour.
std::optional<std::string> assign_reminder_key(Settings& s, std::string_view key, std::string_view value) {
    std::vector<std::int64_t> numbers;
    if (key == "untimed_hour" && value == "none") {
        s.untimed_hour = -1;
        return std::nullopt;
    }
    for (std::size_t at = 0; at <= value.size();) {
        std::size_t end = value.find(',', at);
        if (end == std::string_view::npos) end = value.size();
        std::string_view word = value.substr(at, end - at);
        while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
        while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
        std::int64_t n = -1;
        if (word.empty() || std::from_chars(word.data(), word.data() + word.size(), n).ptr != word.data() + word.size())
            n = -1;
        numbers.push_back(n);
        at = end + 1;
    }
    if (key == "lead_times") return set_lead_times(s, numbers);
    return numbers.size() == 1 ? set_untimed_hour(s, numbers[0]) : set_untimed_hour(s, -1);
}

std::optional<std::string> set_reminder_key(Settings& s, std::string_view key, const toml::node& node) {
    if (key == "untimed_hour") {
        if (const auto* hour = node.as_integer()) return set_untimed_hour(s, hour->get());
        return "untimed_hour: an hour, 0 to 23";
    }
    std::vector<std::int64_t> minutes;
    if (const auto* one = node.as_integer()) {
        minutes.push_back(one->get());
    } else if (const auto* list = node.as_array()) {
        for (const toml::node& element : *list) minutes.push_back(element.value<std::int64_t>().value_or(-1));
    }
    return set_lead_times(s, minutes);
}
bool is_string_key(std::string_view key) {
    return key == "print" || key == "alarm_command" || key == "dates" || key == "colour";
}
std::string unknown_key(std::string_view key) { return "unknown key '" + std::string(key) + "'"; }

std::optional<std::string> set_string(Settings& s, std::string_view key, std::string_view value) {
    if (key == "print") {
        if (value != "file")
            if (auto error = check_command(key, value, false)) return error;
        s.print = value;
    } else if (key == "alarm_command") {
        if (auto error = check_command(key, value, true)) return error;
        s.alarm_command = value;
    } else if (key == "dates") {
        const std::optional<DateOrder> order = date_order_named(value);
        if (!order) return "dates: \"mdy\", \"dmy\" or \"ymd\"";
        s.dates = *order;
    } else if (key == "colour") {
        if (value != "auto" && value != "never") return "colour: \"auto\" or \"never\"";
        s.colour = value == "auto";
    } else {
        return unknown_key(key);
    }
    return std::nullopt;
}

std::optional<std::string> set_switch(Settings& s, std::string_view key, bool on) {
    if (!is_switch_key(key)) return unknown_key(key);
    s.day_marks = on;
    return std::nullopt;
}

std::optional<std::string> set_from_node(Settings& s, std::string_view key, const toml::node& node) {
    if (is_reminder_key(key)) return set_reminder_key(s, key, node);
    if (is_switch_key(key)) {
        if (const auto* flag = node.as_boolean()) return set_switch(s, key, flag->get());
        return std::string(key) + ": true or false";
    }
    if (!is_string_key(key)) return unknown_key(key);
    if (const auto* text = node.as_string()) return set_string(s, key, text->get());
    return std::string(key) + ": a quoted string";
}

std::string problem_at(int line, const std::string& text) {
    return std::string(kFileName) + " line " + std::to_string(line) + ": " + text;
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string lead_list(const std::vector<int>& leads) {
    std::string out;
    for (const int lead : leads) out += (out.empty() ? "" : ", ") + std::to_string(lead);
    return out;
}

}  // namespace

std::vector<std::string> Settings::print_command() const {
    if (print == "file") return {};
    return split_command(print).value_or(std::vector<std::string>{});
}

std::vector<std::string> Settings::alarm_words() const {
    return split_command(alarm_command).value_or(std::vector<std::string>{});
}

std::optional<std::vector<std::string>> split_command(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
                word += text[++i];
            else
                word += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            in_word = true;
            if (c == '\'' || c == '"')
                quote = c;
            else if (c == '\\' && i + 1 < text.size())
                word += text[++i];
            else
                word += c;
        }
    }
    if (quote != 0) return std::nullopt;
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
        file.problems.push_back(
            problem_at(static_cast<int>(error.source().begin.line), std::string(error.description())));
        return file;
    }
    std::vector<std::pair<int, std::string>> lines;  // the table's keys come in name order
    for (const auto& [key, node] : table) {
        if (auto error = set_from_node(file.settings, key.str(), node))
            lines.emplace_back(static_cast<int>(key.source().begin.line), *error);
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& [line, message] : lines) file.problems.push_back(problem_at(line, message));
    return file;
}

SettingsFile read_settings(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kFileName;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    auto unread = [](const std::string& why) {
        return SettingsFile{{}, {std::string(kFileName) + " " + why + ", not read"}};
    };
    if (!std::filesystem::is_regular_file(status)) return unread("is not a plain file");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return unread("cannot be read");
    if (size > kMaximumFileSize) return unread("is larger than " + std::to_string(kMaximumFileSize) + " bytes");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (!(in && text << in.rdbuf()) && size != 0) return unread("cannot be read");
    return parse_settings(text.str());
}

std::optional<std::string> assign(Settings& settings, std::string_view key, std::string_view value) {
    if (is_reminder_key(key)) return assign_reminder_key(settings, key, value);
    if (is_switch_key(key)) {
        const std::optional<bool> on = switch_named(value);
        if (!on) return std::string(key) + ": on or off";
        return set_switch(settings, key, *on);
    }
    return set_string(settings, key, value);
}

const std::vector<std::string_view>& key_names() {
    static const std::vector<std::string_view> names = {"print",  "alarm_command", "dates",       "day_marks",
                                                        "colour", "lead_times",    "untimed_hour"};
    return names;
}

std::string to_toml(const Settings& s) {
    std::ostringstream out;
    out << "# Kelm's settings; every key may be left out (see kelm.toml(5)).\n"
        << "\n# \"file\" appends listings to PRINTER.TXT; a command such as \"lpr -P office\" gets them.\n"
        << "print = " << quoted(s.print) << "\n"
        << "\n# Run when an alarm starts ringing, with the item's time and description.\n"
        << "alarm_command = " << quoted(s.alarm_command) << "\n"
        << "\n# \"mdy\", \"dmy\" or \"ymd\".\n"
        << "dates = " << quoted(name_of(s.dates)) << "\n"
        << "\n# Marks the days of the month calendar that hold an active item.\n"
        << "day_marks = " << (s.day_marks ? "true" : "false") << "\n"
        << "\n# \"never\" draws as on a terminal without colours.\n"
        << "colour = " << quoted(s.colour ? "auto" : "never") << "\n"
        << "\n# Reminders (kelm remind): minutes before a timed item, one warning each.\n"
        << "lead_times = [" << lead_list(s.lead_times) << "]\n"
        << "\n# The hour at which an item without a time is warned of; left out, never.\n"
        << (s.untimed_hour < 0 ? "# untimed_hour = 9" : "untimed_hour = " + std::to_string(s.untimed_hour)) << "\n";
    return out.str();
}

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
        << "\n";
    return out.str();
}

}  // namespace kelm::settings
