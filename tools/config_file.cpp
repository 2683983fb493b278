/*
 * Turns named display settings into the bytes of a CONFIG.MRT and turns such bytes back into
 * readable text, and edits the kelm.toml in the same folder. run_config_tool first sorts the
 * arguments into display settings, kelm.toml values and file names, and touches no file until all
 * of them are parsed. Display values pass through apply_setting into a DisplaySettings, whose
 * image is written and then described. kelm.toml values are assigned to the settings read from the
 * folder and written back as a whole. Both sets of values are checked before either file is
 * written, and that order must be kept.
 */
#include "config_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/display_settings.h"
#include "platform/files.h"
#include "settings/settings.h"

namespace kelm::tools {

namespace fs = std::filesystem;
using console::DisplaySettings;

namespace {

// The index is the colour's four-bit number, so the order is fixed: parse_colour builds a byte
// from these positions and describe_colour looks names up by them. The spaces are for display;
// colour_number drops them before comparing.
constexpr std::array<const char*, 16> kColourNames = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light gray",
    "dark gray", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};

// Goes to the error stream with status 2 when there are no arguments, and to the output with
// status 0 for --help. The options are listed by hand, while kSettings and settings::key_names()
// decide what is accepted, so a new option has to be added here as well.
constexpr const char* kUsage =
    "Usage: kelm-config [--output FILE] [--from FILE] SETTING...\n"
    "       kelm-config --show [FILE]\n"
    "\n"
    "Writes a CONFIG.MRT (or FILE) for the organiser from the settings named;\n"
    "the others keep the standard values (80 columns, readable colours), or\n"
    "those of the file given with --from. --show describes an existing file\n"
    "(CONFIG.MRT in this folder unless FILE is named, or the one that ships\n"
    "when this folder has none). Nothing is written when a setting is wrong.\n"
    "\n"
    "Settings (--name VALUE or --name=VALUE):\n"
    "  --columns 40|80            screen width\n"
    "  --current COLOUR           colour before a window is entered\n"
    "  --frame COLOUR             frame, legend lines, dimmed black windows\n"
    "  --highlight COLOUR         cursors and highlighted legends\n"
    "  --appointments COLOUR      window colours (also --module1 .. --module4)\n"
    "  --notepad COLOUR\n"
    "  --rolodisk COLOUR\n"
    "  --calculator COLOUR\n"
    "  --dimming on|off           dim the windows not in use\n"
    "  --numlock on|off           Num Lock on in the Calculator\n"
    "  --kind ask|appointment|obligation   new items of a day list\n"
    "  --amount ask|skip          ask new items of a day list for an amount\n"
    "\n"
    "COLOUR is FOREGROUND [on BACKGROUND], e.g. \"yellow on blue\" or\n"
    "yellow-on-blue (background black when left out), or a hexadecimal\n"
    "colour byte such as 1E (background digit first). Names: black, blue,\n"
    "green, cyan, red, magenta, brown, lightgray, darkgray, lightblue,\n"
    "lightgreen, lightcyan, lightred, lightmagenta, yellow, white.\n"
    "\n"
    "Example: kelm-config --columns 40 --notepad \"black on cyan\" --dimming off\n"
    "\n"
    "Settings of kelm.toml, written beside CONFIG.MRT (see kelm.toml(5)):\n"
    "  --print file|COMMAND       listings to PRINTER.TXT, or to a command (\"lpr -P office\")\n"
    "  --alarm-command COMMAND    run when an alarm rings, with its time and description\n"
    "  --dates mdy|dmy|ymd        the order of dates typed and shown\n"
    "  --day-marks on|off         mark the days with items in the month calendar\n"
    "  --colour auto|never        never: draw as on a terminal without colours\n"
    "--show describes the kelm.toml beside the file as well.\n";

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char holds for bytes above 127 where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Expects lower case without spaces, which is how parse_colour joins the words: "light blue"
// arrives as "lightblue" and gives 9. An empty name matches nothing.
std::optional<int> colour_number(const std::string& name) {
    for (std::size_t i = 0; i < kColourNames.size(); ++i) {
        std::string plain = kColourNames[i];
        std::erase(plain, ' ');
        if (name == plain) return static_cast<int>(i);
        // Accepts the other spelling without a second table: "darkgray" is cut at "gray" to
        // "dark", and "darkgrey" then gives 8.
        if (const auto gray = plain.find("gray"); gray != std::string::npos) {
            if (name == plain.substr(0, gray) + "grey") return static_cast<int>(i);
        }
    }
    // Neither table entry is plain "gray", so the bare word is settled here as light gray.
    if (name == "gray" || name == "grey") return 7;
    return std::nullopt;
}

// Expects lower case. Takes one or two digits with an optional 0x in front or h behind: "0x1e",
// "1eh" and "1e" all give 0x1E, and "7" gives 0x07, light gray on black. Nothing is returned for
// other text, so the caller can go on to try it as a name.
std::optional<std::uint8_t> parse_hex_colour(std::string s) {
    if (s.starts_with("0x"))
        s.erase(0, 2);
    else if (s.size() > 1 && s.back() == 'h')
        s.pop_back();
    // The length and digit checks come before std::stoi, which would throw on text without digits
    // and would quietly stop at the first wrong character. Two digits at most also keep the result
    // within a byte.
    if (s.empty() || s.size() > 2 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    return static_cast<std::uint8_t>(std::stoi(s, nullptr, 16));
}

// Expects lower case. An empty result means the word is neither on nor off, which is different
// from a result holding false.
std::optional<bool> parse_switch(const std::string& value) {
    if (value == "on" || value == "yes" || value == "1") return true;
    if (value == "off" || value == "no" || value == "0") return false;
    return std::nullopt;
}

// Selects which values an option takes and how they are encoded in its word. A new kind needs its
// own case in apply_setting; without one the final return there would report success and store
// nothing.
enum class Kind { kColour, kColumns, kDimming, kNumLock, kDefaultKind, kAmount };

// Ties an option name, written without its dashes, to the index of the word it sets in
// DisplaySettings.
struct Setting {
    const char* name;
    Kind kind;
    int word;
};

// The window colours appear twice, by name and by module number, with the same word. Options are
// applied in the order given, so after "--notepad red --module2 blue" the word holds blue.
constexpr Setting kSettings[] = {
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

// Compares exactly, so the caller passes lower case. The pointer leads into the static table and
// stays valid for the whole run; null means no display setting has that name.
const Setting* find_setting(std::string_view name) {
    for (const Setting& s : kSettings)
        if (name == s.name) return &s;
    return nullptr;
}

// Stores one setting's value; an error message when the value is not one it takes.
std::optional<std::string> apply_setting(const Setting& setting, const std::string& raw, DisplaySettings& words) {
    const std::string value = lower(raw);
    const std::string option = std::string("--") + setting.name;
    // Quotes the value as typed, not in lower case, for example: --columns: '50' is not a column
    // count of 40 or 80.
    auto bad = [&](const std::string& expected) { return option + ": '" + raw + "' is not " + expected; };
    switch (setting.kind) {
    case Kind::kColour: {
        // Takes the raw text because parse_colour lowers it itself. The word is stored only after
        // the check, so a refused colour leaves words unchanged.
        const std::optional<std::uint8_t> colour = parse_colour(raw);
        if (!colour) return "unknown colour '" + raw + "' for " + option + " (see --help for the names)";
        words[setting.word] = *colour;
        return std::nullopt;
    }
    case Kind::kColumns:
        // Comparing the text limits std::stoi below to two known inputs, so it cannot throw, and a
        // spelling such as "080" is refused.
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
    // The two fixed kinds are stored as the character codes of 'A' and 'O', and asking as 0;
    // describe_config reads the word by the same codes.
    case Kind::kDefaultKind:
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

// The size is that of the whole file on disk, while head holds only what was read, so
// described_file can tell a short file from one with extra bytes at the end.
struct FileBytes {
    fs::path path;
    std::uintmax_t size = 0;
    std::vector<std::uint8_t> head;  // at most the first 26 bytes
};

// Reads the first bytes of the file, found as the organiser finds it (without
// regard to case).
std::optional<FileBytes> read_config_file(const fs::path& given) {
    // A bare name has an empty parent path, so the current folder is put in its place. The folder
    // and the file name are needed separately for the lookup.
    const fs::path dir = given.has_parent_path() ? given.parent_path() : fs::path(".");
    platform::Files files(dir, {});
    const std::optional<std::string> name = files.find_in_data(given.filename().string());
    if (!name) return std::nullopt;
    // Built from the name the lookup returned, not the one given, since the two may differ in case
    // and the file must be opened under its own.
    const fs::path path = dir / *name;
    std::error_code ec;
    FileBytes file{path, fs::file_size(path, ec), {}};
    // file_size reports failure through ec and not by an exception, so the size just stored means
    // nothing until this check has passed.
    if (ec) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    file.head.resize(DisplaySettings::kImageSize);
    in.read(reinterpret_cast<char*>(file.head.data()), static_cast<std::streamsize>(DisplaySettings::kImageSize));
    // Cuts the buffer to the bytes that really arrived. Without this a short file would look like
    // a full image whose missing part is zero, and those zeros would overlay the defaults.
    file.head.resize(static_cast<std::size_t>(in.gcount()));
    return file;
}

// Splits the path as read_config_file does and returns true on success, where the write call it
// wraps signals success with 0.
bool write_config_file(const fs::path& given, std::span<const std::uint8_t> bytes) {
    const fs::path dir = given.has_parent_path() ? given.parent_path() : fs::path(".");
    platform::Files files(dir, {});
    return files.write(given.filename().string(), bytes) == 0;
}

std::string described_file(const FileBytes& file) {
    std::ostringstream out;
    out << file.path.string() << ": " << file.size << " byte" << (file.size == 1 ? "" : "s");
    if (file.size < DisplaySettings::kImageSize) out << "; the settings it does not reach keep their built-in values";
    if (file.size > DisplaySettings::kImageSize) out << "; only the first " << DisplaySettings::kImageSize << " count";
    out << "\n" << describe_config(file.head);
    return out.str();
}

fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// kelm.toml's key for an option: --alarm-command is alarm_command.
std::optional<std::string> settings_key(std::string name) {
    // Only the dashes inside the name are left here, as the caller has already removed the leading
    // two.
    std::replace(name.begin(), name.end(), '-', '_');
    for (std::string_view key : settings::key_names())
        if (name == key) return name;
    return std::nullopt;
}

void show_settings(const fs::path& folder, std::ostream& out) {
    // The file is optional, so a folder without one adds nothing to the description.
    if (!fs::exists(folder / settings::kFileName)) return;
    const settings::SettingsFile file = settings::read_settings(folder);
    out << "\n" << (folder / settings::kFileName).string() << ":\n" << settings::describe(file.settings);
    for (const std::string& problem : file.problems) out << problem << "\n";
}

// The folder's kelm.toml with the values given; nothing when one is wrong (2)
// or the file there has problems of its own (1: its other lines would be lost).
std::optional<settings::Settings> changed_settings(const fs::path& folder,
                                                   const std::vector<std::pair<std::string, std::string>>& values,
                                                   std::ostream& err, int& status) {
    settings::SettingsFile file = settings::read_settings(folder);
    for (const std::string& problem : file.problems) err << "kelm-config: " << problem << "\n";
    // Checked before any value is assigned, and all problems are listed first, so the user can see
    // everything that needs mending in one run.
    if (!file.problems.empty()) {
        err << "kelm-config: mend kelm.toml first; nothing written.\n";
        status = 1;
        return std::nullopt;
    }
    // Assigns to the copy in memory, in the order given, so a failure part way leaves the file on
    // disk as it was. status is set only on the failing paths and has meaning only when nothing is
    // returned.
    for (const auto& [key, value] : values) {
        if (std::optional<std::string> message = settings::assign(file.settings, key, value)) {
            err << "kelm-config: " << *message << "; nothing written.\n";
            status = 2;
            return std::nullopt;
        }
    }
    return file.settings;
}

int write_settings(const fs::path& folder, const settings::Settings& chosen, std::ostream& out, std::ostream& err) {
    const std::string text = settings::to_toml(chosen);
    platform::Files files(folder, {});
    // Views the characters of text as bytes without copying them, so text has to live until the
    // write has returned.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (files.write(std::string(settings::kFileName), std::span<const std::uint8_t>(bytes, text.size())) != 0) {
        err << "kelm-config: cannot write " << (folder / settings::kFileName).string() << "\n";
        return 1;
    }
    out << "Wrote " << (folder / settings::kFileName).string() << ":\n" << settings::describe(chosen);
    return 0;
}

// Without a file named, and none in this folder, the organiser takes the one
// that ships: that one is described.
int show(const std::optional<fs::path>& named, std::ostream& out, std::ostream& err) {
    const fs::path path = named.value_or("CONFIG.MRT");
    const std::optional<FileBytes> file = read_config_file(path);
    // Only the default name may be missing without an error. A file the user named has to be
    // readable and otherwise ends in status 1 below.
    if (!file && !named) {
        out << "No CONFIG.MRT in this folder; the organiser uses the one that ships:\n"
            << describe_config(console::readable_settings().image());
        return 0;
    }
    if (!file) {
        err << "kelm-config: cannot read " << path.string() << "\n";
        return 1;
    }
    out << described_file(*file);
    return 0;
}

}  // namespace

std::optional<std::uint8_t> parse_colour(std::string_view text) {
    // Lowering and trimming come first because the hexadecimal test and the name table both expect
    // it. For blank text the first erase removes everything, and the second then has nothing to
    // do.
    std::string s = lower(text);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    // Tried before names, which cannot clash with it: no colour name has fewer than three letters,
    // and hexadecimal input has at most two digits once its prefix or suffix is gone.
    if (std::optional<std::uint8_t> hex = parse_hex_colour(s)) return hex;
    std::replace(s.begin(), s.end(), '-', ' ');
    std::replace(s.begin(), s.end(), '_', ' ');
    // Padded with spaces so that "yellow/blue" splits into three words. Only the first slash is
    // replaced; a second stays inside a name, which then matches no colour.
    if (const auto slash = s.find('/'); slash != std::string::npos) s.replace(slash, 1, " on ");
    // The words before "on" name the foreground, those after it the background.
    std::istringstream words(s);
    std::string word, foreground, background;
    bool after_on = false;
    while (words >> word) {
        // Only the first "on" divides the text. A further one is joined to the background name, so
        // "red on on blue" looks up "onblue" and is refused.
        if (word == "on" && !after_on) {
            after_on = true;
            continue;
        }
        (after_on ? background : foreground) += word;
    }
    if (after_on && background.empty()) return std::nullopt;
    const std::optional<int> fg = colour_number(foreground);
    const std::optional<int> bg = after_on ? colour_number(background) : std::optional<int>(0);
    if (!fg || !bg) return std::nullopt;
    // Both numbers lie between 0 and 15, so they fill the byte exactly: yellow on blue is 1 << 4 |
    // 14, or 0x1E.
    return static_cast<std::uint8_t>(*bg << 4 | *fg);
}

std::string describe_colour(std::uint8_t colour) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The first name is wrapped in a std::string so that each + appends. The two hexadecimal
    // digits are chars and would otherwise be added as numbers. For 0x1E the low digit picks
    // yellow and the high one blue.
    std::string text = std::string(kColourNames[colour & 0x0F]) + " on " + kColourNames[colour >> 4] + " (" +
                       kHex[colour >> 4] + kHex[colour & 0x0F] + ")";
    if ((colour >> 4) == (colour & 0x0F)) text += ", text not readable";
    return text;
}

std::string describe_config(std::span<const std::uint8_t> bytes) {
    // Starts from the settings in force before a CONFIG.MRT is read, so the words a short file
    // does not reach are still described.
    DisplaySettings words = console::settings_before_config().overlaid_with(bytes);
    // Kept from before normalise_columns, which may replace the value; the line below then
    // mentions the file's own number only when the two differ.
    const std::uint16_t field = words[DisplaySettings::kColumnCount];
    words.normalise_columns();
    std::ostringstream out;
    out << "Screen width:        " << words[DisplaySettings::kColumnCount] << " columns";
    if (field != words[DisplaySettings::kColumnCount]) out << " (the file says " << field << ")";
    // The dimming word is inverted, as in apply_setting: a set word means the windows are not
    // dimmed.
    out << "\nWindows not in use:  " << (words[DisplaySettings::kDimmingSwitch] ? "not dimmed" : "dimmed")
        << "\nNum Lock:            "
        << (words[DisplaySettings::kNumLockSwitch] ? "switched on in the Calculator" : "left off")
        << "\nNew day-list items:  ";
    // 0 asks and 'A' means appointments; whatever else a file holds is described as obligations,
    // not only 'O'.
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
    // Words have 16 bits but a colour is one byte, so the upper half is masked off before it is
    // described.
    for (const auto& [label, word] : colours)
        out << "\n" << label << describe_colour(static_cast<std::uint8_t>(words[word] & 0xFF));
    out << "\n";
    return out.str();
}

int run_config_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return 2;
    }
    std::optional<fs::path> show_path, output, from;
    bool showing = false;
    // This variable shares its name with the settings namespace. settings::Settings below still
    // compiles because lookup before :: ignores variables.
    std::vector<std::pair<const Setting*, std::string>> settings;
    std::vector<std::pair<std::string, std::string>> file_settings;  // kelm.toml's
    auto usage_error = [&](const std::string& message) {
        err << "kelm-config: " << message << "\nTry kelm-config --help.\n";
        return 2;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Help wins over whatever valid options came before it, and nothing has been written by
        // then, since all writing happens after this loop.
        if (name == "--help" || name == "-h") {
            out << kUsage;
            return 0;
        }
        if (!name.starts_with("--")) return usage_error("unexpected '" + name + "'");
        name.erase(0, 2);
        // Splits at the first equals sign only, so a command given to --print= may contain more of
        // them.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        }
        if (name == "show") {
            // The file name is optional here, so the next argument is taken only if it does not
            // look like an option. A name that begins with two dashes has to be given as
            // --show=NAME.
            if (!value && i + 1 < args.size() && !args[i + 1].starts_with("--")) value = args[++i];
            showing = true;
            if (value) show_path = *value;
            continue;
        }
        const Setting* setting = find_setting(lower(name));
        const std::optional<std::string> key = settings_key(name);
        // Past this check a name that is not output, from or a kelm.toml key has a non-null
        // setting, and the last branch below relies on that.
        if (!setting && !key && name != "output" && name != "from") return usage_error("unknown setting --" + name);
        if (!value) {
            if (i + 1 >= args.size()) return usage_error("--" + name + " needs a value");
            // The next argument is taken whatever it looks like, so "--print --show" gives print
            // the value "--show". Advancing i keeps it from being read again as an option.
            value = args[++i];
        }
        // For output and from the last one given counts, while settings are collected in order. A
        // name known both as a kelm.toml key and as a display setting would go to kelm.toml.
        if (name == "output")
            output = *value;
        else if (name == "from")
            from = *value;
        else if (key)
            file_settings.emplace_back(*key, *value);
        else
            settings.emplace_back(setting, *value);
    }
    if (showing) {
        if (output || from || !settings.empty() || !file_settings.empty())
            return usage_error("--show takes no settings");
        const int status = show(show_path, out, err);
        // Runs even when show failed, so the kelm.toml beside an unreadable file is still
        // described; the status remains that of show.
        show_settings(folder_of(show_path.value_or("CONFIG.MRT")), out);
        return status;
    }
    const fs::path target = output.value_or("CONFIG.MRT");
    std::optional<settings::Settings> chosen;
    if (!file_settings.empty()) {
        int status = 0;
        // Checks the kelm.toml values before CONFIG.MRT is written, so a wrong one leaves both
        // files alone.
        chosen = changed_settings(folder_of(target), file_settings, err, status);
        if (!chosen) return status;
        // With only kelm.toml values given, CONFIG.MRT is not rewritten, and --output then merely
        // chooses the folder.
        if (settings.empty() && !from) return write_settings(folder_of(target), *chosen, out, err);
    }

    // Reached with no settings at all too: --output FILE on its own writes the readable settings
    // unchanged.
    DisplaySettings words = console::readable_settings();
    if (from) {
        const std::optional<FileBytes> file = read_config_file(*from);
        if (!file) {
            err << "kelm-config: cannot read " << from->string() << "\n";
            return 1;
        }
        // Replaces the readable settings altogether: words that a short file does not reach come
        // from a default DisplaySettings. The column count is normalised before the options are
        // applied, so a --columns value has the last word.
        words = DisplaySettings{}.overlaid_with(file->head);
        words.normalise_columns();
    }
    // The changes stay in words until the whole list is accepted, so an error at the last option
    // still leaves the target untouched.
    for (const auto& [setting, value] : settings) {
        if (std::optional<std::string> message = apply_setting(*setting, value, words)) {
            err << "kelm-config: " << *message << "; nothing written.\n";
            return 2;
        }
    }
    const DisplaySettings::Image image = words.image();
    if (!write_config_file(target, image)) {
        err << "kelm-config: cannot write " << target.string() << "\n";
        return 1;
    }
    out << "Wrote " << target.string() << ":\n" << describe_config(image);
    // kelm.toml is written last, so it is left alone when CONFIG.MRT cannot be written. A status
    // of 1 from here comes after CONFIG.MRT is already in place.
    if (chosen) return write_settings(folder_of(target), *chosen, out, err);
    return 0;
}

}  // namespace kelm::tools
