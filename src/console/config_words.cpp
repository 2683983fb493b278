// SPDX-License-Identifier: MIT
#include "console/config_words.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

namespace kelm::console {

namespace {

// Turns setting names and values typed by a user into display words, and describes the words of a
// file as lines of text. A name's position in the colour table is its colour number, 0 to 15, so
// parsing searches the table and describing indexes it; reordering it would change both. A setting
// is first found by name in a second table, and its kind then decides how the value is checked and
// what is stored in its word.
constexpr std::array<const char*, 16> kColourNames = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light gray",
    "dark gray", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};

// The cast to unsigned char matters: std::tolower is undefined for the negative values that
// accented bytes have where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Expects a lower-case name without spaces, as parse_colour joins it: "light blue" arrives as
// "lightblue" and gives 9. An empty name matches nothing.
std::optional<int> colour_number(const std::string& name) {
    for (std::size_t i = 0; i < kColourNames.size(); ++i) {
        std::string plain = kColourNames[i];
        std::erase(plain, ' ');
        if (name == plain) return static_cast<int>(i);
        // Accepts the other spelling too: in "darkgray" the "gray" is found at 4, so "dark" +
        // "grey" is compared as well.
        if (const auto gray = plain.find("gray"); gray != std::string::npos) {
            if (name == plain.substr(0, gray) + "grey") return static_cast<int>(i);
        }
    }
    // Without "light" or "dark" the word means light gray, entry 7 of the table.
    if (name == "gray" || name == "grey") return 7;
    return std::nullopt;
}

// Takes lower-case text of one or two hexadecimal digits, with a leading 0x or a trailing h:
// "0x1e", "1eh" and "1e" all give 0x1E.
std::optional<std::uint8_t> parse_hex_colour(std::string s) {
    if (s.starts_with("0x"))
        s.erase(0, 2);
    else if (s.size() > 1 && s.back() == 'h')
        s.pop_back();
    // This check keeps std::stoi below from throwing, and the limit of two digits keeps the result
    // within a byte.
    if (s.empty() || s.size() > 2 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    return static_cast<std::uint8_t>(std::stoi(s, nullptr, 16));
}

// Compares with lower-case words, so the caller folds the value first.
std::optional<bool> parse_switch(const std::string& value) {
    if (value == "on" || value == "yes" || value == "1") return true;
    if (value == "off" || value == "no" || value == "0") return false;
    return std::nullopt;
}

using Kind = ConfigSetting::Kind;

// Two names may lead to one word: "notepad" and "module2" both set the colour of module 2. The
// module colours lie at kModuleColour0 plus the module's number.
constexpr ConfigSetting kSettings[] = {
    {"columns", Kind::kColumns, DisplaySettings::kColumnCount},
    {"current", Kind::kColour, DisplaySettings::kCurrentColour},
    {"frame", Kind::kColour, DisplaySettings::kFrameColour},
    {"highlight", Kind::kColour, DisplaySettings::kHighlightColour},
    {"appointments", Kind::kColour, DisplaySettings::kModuleColour0 + 1},
    {"module1", Kind::kColour, DisplaySettings::kModuleColour0 + 1},
    {"notepad", Kind::kColour, DisplaySettings::kModuleColour0 + 2},
    {"module2", Kind::kColour, DisplaySettings::kModuleColour0 + 2},
    {"rolodisk", Kind::kColour, DisplaySettings::kModuleColour0 + 3},
    {"module3", Kind::kColour, DisplaySettings::kModuleColour0 + 3},
    {"calculator", Kind::kColour, DisplaySettings::kModuleColour0 + 4},
    {"module4", Kind::kColour, DisplaySettings::kModuleColour0 + 4},
    {"dimming", Kind::kDimming, DisplaySettings::kDimmingSwitch},
    {"numlock", Kind::kNumLock, DisplaySettings::kNumLockSwitch},
    {"kind", Kind::kDefaultKind, DisplaySettings::kDefaultKind},
    {"amount", Kind::kAmount, DisplaySettings::kAmountSwitch},
};

}  // namespace

std::span<const ConfigSetting> config_settings() { return kSettings; }

// The match is exact, case included. The pointer leads into the static table, so it stays valid
// and is not the caller's to free; null means an unknown name.
const ConfigSetting* find_config_setting(std::string_view name) {
    for (const ConfigSetting& s : kSettings)
        if (name == s.name) return &s;
    return nullptr;
}

// Returns nothing on success. The word is written after the value has been accepted, so an error
// leaves the settings as they were.
std::optional<std::string> apply_config_setting(const ConfigSetting& setting, const std::string& raw,
                                                DisplaySettings& words) {
    const std::string value = lower(raw);
    const std::string option = std::string("--") + setting.name;
    // Quotes the value as it was typed, not the lower-case copy used for comparing.
    auto bad = [&](const std::string& expected) { return option + ": '" + raw + "' is not " + expected; };
    switch (setting.kind) {
    case Kind::kColour: {
        const std::optional<std::uint8_t> colour = parse_colour(raw);
        if (!colour) return "unknown colour '" + raw + "' for " + option + " (see --help for the names)";
        words[setting.word] = *colour;
        return std::nullopt;
    }
    case Kind::kColumns:
        if (value != "40" && value != "80") return bad("a column count of 40 or 80");
        words[setting.word] = static_cast<std::uint16_t>(std::stoi(value));
        return std::nullopt;
    case Kind::kDimming:
    case Kind::kNumLock: {
        const std::optional<bool> on = parse_switch(value);
        if (!on) return bad("on or off");
        // The dimming word says "do not dim" when it is set.
        words[setting.word] = setting.kind == Kind::kDimming ? !*on : *on;
        return std::nullopt;
    }
    case Kind::kDefaultKind:
        // The word holds 0 for asking, otherwise the letter code of the kind; describe_config
        // reads the same codes back.
        if (value == "ask")
            words[setting.word] = 0;
        else if (value == "appointment")
            words[setting.word] = 'A';
        else if (value == "obligation")
            words[setting.word] = 'O';
        else
            return bad("ask, appointment or obligation");
        return std::nullopt;
    case Kind::kAmount:
        if (value == "ask")
            words[setting.word] = 0;
        else if (value == "skip")
            words[setting.word] = 1;
        else
            return bad("ask or skip");
        return std::nullopt;
    }
    return std::nullopt;
}

// Hexadecimal is tried before names. Otherwise the text is brought to the form "foreground on
// background": "Yellow/Blue" becomes "yellow on blue", 14 over 1, and so 1 << 4 | 14 = 0x1E.
std::optional<std::uint8_t> parse_colour(std::string_view text) {
    std::string s = lower(text);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    if (std::optional<std::uint8_t> hex = parse_hex_colour(s)) return hex;
    std::replace(s.begin(), s.end(), '-', ' ');
    std::replace(s.begin(), s.end(), '_', ' ');
    // The first slash alone is replaced. In "red/blue/green" the rest stays as "blue/green", which
    // is no colour name, and the text is refused.
    if (const auto slash = s.find('/'); slash != std::string::npos) s.replace(slash, 1, " on ");
    // The words before "on" name the foreground, those after it the background.
    std::istringstream words(s);
    std::string word, foreground, background;
    bool after_on = false;
    // Words on the same side are joined without a space, as colour_number expects. A second "on"
    // counts as part of the background's name and makes it unknown.
    while (words >> word) {
        if (word == "on" && !after_on) {
            after_on = true;
            continue;
        }
        (after_on ? background : foreground) += word;
    }
    if (after_on && background.empty()) return std::nullopt;
    const std::optional<int> fg = colour_number(foreground);
    // Without "on" the background is black, so "white" gives 0x0F.
    const std::optional<int> bg = after_on ? colour_number(background) : std::optional<int>(0);
    if (!fg || !bg) return std::nullopt;
    return static_cast<std::uint8_t>(*bg << 4 | *fg);
}

std::string describe_colour(std::uint8_t colour) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = std::string(kColourNames[colour & 0x0F]) + " on " + kColourNames[colour >> 4] + " (" +
                       kHex[colour >> 4] + kHex[colour & 0x0F] + ")";
    // Equal halves draw the text in its own background colour, as 0x77 does with light gray on
    // light gray.
    if ((colour >> 4) == (colour & 0x0F)) text += ", text not readable";
    return text;
}

// Lays the bytes over the settings that hold before the file is read, so that the lines tell the
// outcome and not just what the file contains.
std::string describe_config(std::span<const std::uint8_t> bytes) {
    DisplaySettings words = settings_before_config().overlaid_with(bytes);
    // Kept before normalising, so that a column count the organiser replaces can be shown beside
    // the one it uses.
    const std::uint16_t field = words[DisplaySettings::kColumnCount];
    words.normalise_columns();
    std::ostringstream out;
    out << "Screen width:        " << words[DisplaySettings::kColumnCount] << " columns";
    if (field != words[DisplaySettings::kColumnCount]) out << " (the file says " << field << ")";
    out << "\nWindows not in use:  " << (words[DisplaySettings::kDimmingSwitch] ? "not dimmed" : "dimmed")
        << "\nNum Lock:            "
        << (words[DisplaySettings::kNumLockSwitch] ? "switched on in the Calculator" : "left off")
        << "\nNew day-list items:  ";
    // A value other than 0 and 'A' is reported as obligations, not just 'O'.
    const std::uint16_t kind = words[DisplaySettings::kDefaultKind];
    out << (kind == 0     ? "asked whether obligation or appointment"
            : kind == 'A' ? "appointments, without asking"
                          : "obligations, without asking")
        << "\nTheir amount:        " << (words[DisplaySettings::kAmountSwitch] ? "not asked" : "asked");
    const struct {
        const char* label;
        int word;
    } colours[] = {{"Current colour:      ", DisplaySettings::kCurrentColour},
                   {"Frame and legends:   ", DisplaySettings::kFrameColour},
                   {"Highlight:           ", DisplaySettings::kHighlightColour},
                   {"Appointments window: ", DisplaySettings::kModuleColour0 + 1},
                   {"Note Pad window:     ", DisplaySettings::kModuleColour0 + 2},
                   {"Rolodisk window:     ", DisplaySettings::kModuleColour0 + 3},
                   {"Calculator window:   ", DisplaySettings::kModuleColour0 + 4}};
    // A colour fills the low byte of its word; the high byte is masked off.
    for (const auto& [label, word] : colours)
        out << "\n" << label << describe_colour(static_cast<std::uint8_t>(words[word] & 0xFF));
    out << "\n";
    return out.str();
}

}  // namespace kelm::console
