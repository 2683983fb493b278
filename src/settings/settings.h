// SPDX-License-Identifier: MIT
// kelm.toml: the settings that CONFIG.MRT has no room for, read once at
// start-up from the data folder. Every key may be left out; what cannot be
// read keeps its built-in value and is named in a problem line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"

namespace kelm::settings {

inline constexpr std::string_view kFileName = "kelm.toml";
// A larger file is not read at all.
inline constexpr std::size_t kMaximumFileSize = 64 * 1024;

struct Settings {
    // "file": listings are appended to PRINTER.TXT; anything else is a command.
    std::string print = "file";
    // Run when an alarm starts ringing; empty for none.
    std::string alarm_command;
    calendar::DateOrder dates = calendar::DateOrder::kMonthDayYear;
    bool day_marks = false;
    bool colour = true;
    // Reminders: the minutes before a timed item at which each warning comes
    // (0..1440, at most eight), and the hour an untimed item is warned of (-1: never).
    std::vector<int> lead_times{10};
    int untimed_hour = -1;
    // kelm sync: the vdir (empty: none; ~ is the home folder), the command
    // that carries it to the server (empty: none), and what a change on both
    // sides becomes: "keep-both", "local" or "remote".
    std::string sync_vdir;
    std::string sync_command;
    std::string sync_conflicts = "keep-both";

    // The print command's words, empty when listings go to the file.
    std::vector<std::string> print_command() const;
    std::vector<std::string> alarm_words() const;
    std::vector<std::string> sync_command_words() const;
    bool operator==(const Settings&) const = default;
};

struct SettingsFile {
    Settings settings;
    // "kelm.toml line 3: unknown key 'foo'", one a problem, in line order.
    std::vector<std::string> problems;
};

// Splits a command into words as a shell would, without running one: blanks
// separate words, 'single' and "double" quotes keep blanks, a backslash keeps
// the next character. Nothing when a quote is not closed or no word is left.
std::optional<std::vector<std::string>> split_command(std::string_view text);

SettingsFile parse_settings(std::string_view text);

// The file's text as it is in the folder: no text and no problem when there
// is none, a problem instead of the text when it cannot be read.
struct SettingsText {
    std::optional<std::string> text;
    std::optional<std::string> problem;
};
SettingsText read_settings_text(const std::filesystem::path& folder);
// The file in the folder; the built-in settings, without a problem, when there is none.
SettingsFile read_settings(const std::filesystem::path& folder);

// Sets a key from text as kelm-config takes it ("dmy", "on", "lpr -P office");
// an error message when the key or the value is not one it takes.
std::optional<std::string> assign(Settings& settings, std::string_view key, std::string_view value);
// The keys, in the order a file is written.
const std::vector<std::string_view>& key_names();
// The whole file for these settings, each key with a comment.
std::string to_toml(const Settings& settings);
// The text with each key named set to its value in `settings`: the key's
// lines become one, keeping their indentation and a comment after the value,
// and a key the text lacks is appended; every other line stays as it was.
// Nothing when the text does not parse.
std::optional<std::string> with_keys_set(std::string_view text, const Settings& settings,
                                         const std::vector<std::string>& keys);
// One line a key: "Dates:  dmy (15.03.85)".
std::string describe(const Settings& settings);

}  // namespace kelm::settings
