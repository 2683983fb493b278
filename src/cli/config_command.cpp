// SPDX-License-Identifier: MIT
#include "cli/config_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/data_folder.h"
#include "cli/output_file.h"
#include "cli/version.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "settings/settings.h"

namespace kelm::cli {

namespace fs = std::filesystem;
namespace exit_status = platform::exit_status;
using console::DisplaySettings;

namespace {

// The name looked for and made in the data folder. run_config keeps the spelling of a file already
// there, so this exact one is used only when none is found.
constexpr const char* kConfigName = "CONFIG.MRT";

constexpr const char* kFooter =
    "COLOUR is FOREGROUND [on BACKGROUND], e.g. \"yellow on blue\" or\n"
    "yellow-on-blue (background black when left out), or a hexadecimal\n"
    "colour byte such as 1E (background digit first). Names: black, blue,\n"
    "green, cyan, red, magenta, brown, lightgray, darkgray, lightblue,\n"
    "lightgreen, lightcyan, lightred, lightmagenta, yellow, white.\n"
    "\n"
    "CONFIG.MRT is written in the data folder (-D DIR, else the current\n"
    "folder when it holds Kelm files, else $XDG_DATA_HOME/kelm) unless\n"
    "--output names a file; the settings not named keep their values in the\n"
    "file written (or in the file given with --from), or the standard ones\n"
    "(80 columns, readable colours) when there is no such file yet.\n"
    "kelm.toml's settings are written beside it (see kelm.toml(5)).\n"
    "--show describes the file (the one that ships when the folder has none)\n"
    "and the kelm.toml beside it. Nothing is written when a setting is wrong.\n"
    "\n"
    "Example: kelm config --columns 40 --notepad \"black on cyan\" --dimming off\n";

// The help text of one CONFIG.MRT option. Settings other than colours are told by their kind
// alone; the colours share one kind and are told apart by name after the switch.
const char* help_of(const console::ConfigSetting& s) {
    using Kind = console::ConfigSetting::Kind;
    switch (s.kind) {
    case Kind::kColumns: return "screen width";
    case Kind::kDimming: return "dim the windows not in use";
    case Kind::kNumLock: return "Num Lock on in the Calculator";
    case Kind::kDefaultKind: return "new items of a day list";
    case Kind::kAmount: return "ask new items of a day list for an amount";
    // Leaves the switch instead of returning, so that only colours reach the name tests below.
    case Kind::kColour: break;
    }
    const std::string_view name = s.name;
    if (name == "current") return "colour before a window is entered";
    if (name == "frame") return "frame, legend lines, dimmed black windows";
    if (name == "highlight") return "cursors and highlighted legends";
    return name.starts_with("module") ? "the same, by module number" : "a window's colour";
}

// The value shown after the option in the help. It checks nothing: a wrong word is found later by
// console::apply_config_setting, when run_config tries the values.
const char* type_of(const console::ConfigSetting& s) {
    using Kind = console::ConfigSetting::Kind;
    switch (s.kind) {
    case Kind::kColumns: return "40|80";
    case Kind::kDimming:
    case Kind::kNumLock: return "on|off";
    case Kind::kDefaultKind: return "ask|appointment|obligation";
    case Kind::kAmount: return "ask|skip";
    case Kind::kColour: break;
    }
    return "COLOUR";
}

// One kelm.toml option as the command line spells it, with dashes; add_config_options derives the
// file's key from it.
struct SettingsKey {
    const char* option;
    const char* type;
    const char* help;
};

// Each row becomes one option. Its value is kept as plain text and first judged by
// settings::assign, under the name with underscores, so the type column here is only help text and
// must be kept in step with what assign accepts.
constexpr SettingsKey kFileKeys[] = {
    {"print", "file|COMMAND", "listings to PRINTER.TXT, or to a command (\"lpr -P office\")"},
    {"alarm-command", "COMMAND", "run when an alarm rings, with its time and description"},
    {"dates", "mdy|dmy|ymd", "the order of dates typed and shown"},
    {"day-marks", "on|off", "mark the days with items in the month calendar"},
    {"colour", "auto|never", "never: draw as on a terminal without colours"},
    {"lead-times", "MINUTES,...", "reminders: minutes before a timed item (\"10,60\")"},
    {"untimed-hour", "HOUR|none", "reminders: the hour an untimed item is warned of"},
    {"sync-vdir", "DIR", "kelm sync: the vdir kept in step with the data folder"},
    {"sync-command", "COMMAND", "kelm sync: run between its two passes (\"vdirsyncer sync\")"},
    {"sync-conflicts", "keep-both|local|remote", "kelm sync: a change on both sides"},
};

// A bare name such as CONFIG.MRT has an empty parent path; "." stands in for it, so that the
// folder can be searched and shown in messages.
fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// The size is that of the whole file, while head holds only what was read, so the two differ for a
// file longer than the settings image.
struct FileBytes {
    fs::path path;
    std::uint64_t size = 0;
    std::vector<std::uint8_t> head;  // at most the first 26 bytes
};

// Reads the first bytes of the file, found as the organiser finds it (without
// regard to case); `missing` tells a file that is not there from one that
// could not be read.
std::optional<FileBytes> read_config_file(const fs::path& given, bool* missing = nullptr) {
    // The search works on a name within a folder, so the path given is split first.
    const fs::path dir = folder_of(given);
    platform::Files files(dir, {});
    const std::optional<std::string> name = files.find_in_data(given.filename().string());
    // Set here as well as after the read, because the return below would otherwise leave the
    // caller's flag untouched.
    if (missing) *missing = !name;
    if (!name) return std::nullopt;
    platform::ReadResult read = files.read(*name, DisplaySettings::kImageSize);
    // The file can go between the search and the read, so the status of the read has the last
    // word.
    if (missing) *missing = read.status == platform::ReadResult::Status::kMissing;
    if (read.status != platform::ReadResult::Status::kRead) return std::nullopt;
    // The path carries the name as found on disk, so messages show config.mrt when that is the
    // file's real spelling.
    return FileBytes{dir / *name, read.file_size, std::move(read.bytes)};
}

// The size is judged against the 26 bytes of the image: a file of 10 bytes gets the note on
// built-in values, one of 30 the note that only the first 26 count, and one of exactly 26 neither.
std::string described_file(const FileBytes& file) {
    std::ostringstream out;
    out << file.path.string() << ": " << file.size << " byte" << (file.size == 1 ? "" : "s");
    if (file.size < DisplaySettings::kImageSize) out << "; the settings it does not reach keep their built-in values";
    if (file.size > DisplaySettings::kImageSize) out << "; only the first " << DisplaySettings::kImageSize << " count";
    out << "\n" << console::describe_config(file.head);
    return out.str();
}

// The steps of one run, sharing the program name and the two streams. Results go to out and
// messages to err, and most steps return an exit status that run_config passes on. The order
// matters when both files change: changed_settings prepares and checks the kelm.toml text,
// write_config then writes CONFIG.MRT, and write_settings comes last.
class ConfigRun {
public:
    ConfigRun(const std::string& program, std::ostream& out, std::ostream& err)
        : m_program(program), m_out(out), m_err(err) {}

    // A file named by the user must be readable, or the status is a failure; without a name, the
    // fallback in the data folder may be absent and the shipped settings are described instead.
    int show(const std::optional<fs::path>& named, const fs::path& fallback) {
        const fs::path path = named.value_or(fallback);
        bool missing = false;
        const std::optional<FileBytes> file = read_config_file(path, &missing);
        int status = exit_status::kDone;
        if (!file && !named) {
            m_out << "No CONFIG.MRT in " << folder_of(path).string() << "; the organiser uses the one that ships:\n"
                  << console::describe_config(console::readable_settings().image());
        } else if (!file) {
            status = fail("cannot read " + path.string() + (missing ? ": no such file" : ""));
        } else {
            m_out << described_file(*file);
        }
        // Reached from every branch, so kelm.toml is described even after a failure above, whose
        // status is kept. It is the one beside the file shown: --show other/CONFIG.MRT looks for
        // other/kelm.toml.
        show_settings(folder_of(path));
        return status;
    }

    // The folder's kelm.toml with the values given, as settings and as the
    // text to write; nothing when a value is wrong or the file there has
    // problems of its own (its other lines would be lost).
    std::optional<std::pair<settings::Settings, std::string>> changed_settings(
        const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& values, int& status) {
        const settings::SettingsText read = settings::read_settings_text(folder);
        // A file that could not be read is turned into a settings file with that one problem, so
        // the loop below reports both cases alike. A file with no text is parsed as empty.
        settings::SettingsFile file = read.problem ? settings::SettingsFile{{}, {*read.problem}}
                                                   : settings::parse_settings(read.text.value_or(""));
        for (const std::string& problem : file.problems) m_err << m_program << ": " << problem << "\n";
        if (!file.problems.empty()) {
            status = fail("mend kelm.toml first; nothing written.");
            return std::nullopt;
        }
        std::vector<std::string> keys;
        for (const auto& [key, value] : values) {
            // assign changes file.settings in place. The first wrong value ends the run, and the
            // half-changed settings are dropped with it.
            if (std::optional<std::string> message = settings::assign(file.settings, key, value)) {
                status = refuse(*message + "; nothing written.");
                return std::nullopt;
            }
            keys.push_back(key);
        }
        // A new file gets every key with its comment; an old one changes only the keys given.
        std::optional<std::string> text =
            read.text ? settings::with_keys_set(*read.text, file.settings, keys) : settings::to_toml(file.settings);
        // The new text is parsed again before anyone writes it. It must give no problems and
        // exactly the settings intended, which guards the user's file against an edit that went
        // astray.
        const settings::SettingsFile back = settings::parse_settings(text.value_or(""));
        if (!text || !back.problems.empty() || back.settings != file.settings) {
            status = fail("the changed kelm.toml would not read back as intended; nothing written.");
            return std::nullopt;
        }
        // The settings serve to describe the result, the text is what gets written; write_settings
        // takes both.
        return std::pair{file.settings, *text};
    }

    // Expects the pair made by changed_settings, and so does no checking of its own.
    int write_settings(const fs::path& folder, const settings::Settings& chosen, const std::string& text) {
        const fs::path path = folder / settings::kFileName;
        // Views the characters as bytes without copying them, so text must stay alive until the
        // write is over.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        if (const auto failure = write_named_file(path, std::span<const std::uint8_t>(bytes, text.size())))
            return fail("cannot write " + path.string() + ": " + failure->reason + "; nothing written.");
        m_out << "Wrote " << path.string() << ":\n" << settings::describe(chosen);
        return exit_status::kDone;
    }

    // An edit: the settings named are laid over those of --from, else of the
    // file replaced, else the standard ones when there is none yet.
    int write_config(const ConfigArguments& a, const fs::path& target) {
        // These standard settings survive only when there is no file to start from; a file that is
        // read replaces them entirely.
        DisplaySettings words = console::readable_settings();
        bool missing = false;
        const fs::path source = a.from ? fs::path(*a.from) : target;
        if (const std::optional<FileBytes> file = read_config_file(source, &missing)) {
            // The bytes are laid over the built-in defaults, not over the readable settings above,
            // so a short file keeps built-in values where it ends, as described_file says. Columns
            // are normalised before the named settings are applied.
            words = DisplaySettings{}.overlaid_with(file->head);
            words.normalise_columns();
        } else if (a.from || !missing) {
            // Reached when the --from file cannot be read for whatever reason, or when the target
            // exists but cannot be read. Going on would replace the target without keeping its
            // values; only a target that is missing may start from the standard settings.
            return fail("cannot read " + source.string() + (missing ? ": no such file" : "") + "; nothing written.");
        }
        // run_config has tried these values on a scratch copy already; here they are laid over the
        // real starting settings, and a refusal still stops the write.
        for (const auto& [setting, value] : a.words) {
            if (std::optional<std::string> message = console::apply_config_setting(*setting, value, words))
                return refuse(*message + "; nothing written.");
        }
        // One image is both written and described, so the report matches the bytes in the file.
        const DisplaySettings::Image image = words.image();
        if (const auto failure = write_named_file(target, image))
            return fail("cannot write " + target.string() + ": " + failure->reason + "; nothing written.");
        m_out << "Wrote " << target.string() << ":\n" << console::describe_config(image);
        return exit_status::kDone;
    }

    // For trouble with files and folders. It returns the status, so a caller can report and leave
    // in one statement.
    int fail(const std::string& message) {
        m_err << m_program << ": " << message << "\n";
        return exit_status::kFailed;
    }
    // For bad input, which has its own exit status so that scripts can tell it from a failed read
    // or write.
    int refuse(const std::string& message) {
        m_err << m_program << ": " << message << "\n";
        return exit_status::kUsage;
    }

private:
    // Problems in kelm.toml are printed to err but do not change the exit status, since nothing is
    // returned.
    void show_settings(const fs::path& folder) {
        std::error_code ec;
        // With an error code the test does not throw; a folder that cannot be examined counts as
        // having no kelm.toml.
        if (!fs::exists(folder / settings::kFileName, ec)) return;
        const settings::SettingsFile file = settings::read_settings(folder);
        m_out << "\n" << (folder / settings::kFileName).string() << ":\n" << settings::describe(file.settings);
        for (const std::string& problem : file.problems) m_err << m_program << ": " << problem << "\n";
    }

    // A reference, not a copy: the name must outlive the run. The literal passed by
    // run_config_program becomes a temporary that lasts until run_config returns, which is long
    // enough.
    const std::string& m_program;
    std::ostream& m_out;
    std::ostream& m_err;
};

}  // namespace

// Only gathers what was typed into a; the values are checked in run_config. The callbacks hold a
// by reference, so it must stay alive and in place until parsing is over.
void add_config_options(CLI::App& app, ConfigArguments& a) {
    app.footer(kFooter);
    app.add_option("--output", a.output, "the file to write (default: CONFIG.MRT in the data folder)")
        ->type_name("FILE");
    app.add_option("--from", a.from, "start from this file's settings (default: the file written, when it exists)")
        ->type_name("FILE");
    CLI::Option* show = app.add_option("--show", a.show_file, "describe the file and the kelm.toml beside it")
                            ->type_name("[FILE]")
                            ->expected(0, 1);
    // show_file alone cannot tell a bare --show from none at all, so the option's count decides.
    // An empty file name is dropped, which makes run_config fall back to the data folder's file.
    app.parse_complete_callback([&a, show] {
        a.show = show->count() > 0;
        if (a.show_file && a.show_file->empty()) a.show_file.reset();
    });
    // The address of each setting is stored in a.words and used after parsing, so the settings
    // listed here must outlive run_config.
    for (const console::ConfigSetting& s : console::config_settings()) {
        app.add_option_function<std::string>(
               std::string("--") + s.name, [&a, &s](const std::string& v) { a.words.emplace_back(&s, v); }, help_of(s))
            ->type_name(type_of(s))
            ->ignore_case()
            ->group("CONFIG.MRT settings");
    }
    for (const SettingsKey& key : kFileKeys) {
        // The key as kelm.toml spells it: lead-times becomes lead_times. The callback copies it,
        // because this string ends with each turn of the loop.
        std::string name = key.option;
        std::replace(name.begin(), name.end(), '-', '_');
        app.add_option_function<std::string>(
               std::string("--") + key.option,
               [&a, name](const std::string& v) { a.file_settings.emplace_back(name, v); }, key.help)
            ->type_name(key.type)
            ->group("kelm.toml settings");
    }
}

// Checks come before changes: the combination of options, then the CONFIG.MRT values, then the
// folder, then the kelm.toml values, and only then the writes.
int run_config(const ConfigArguments& a, const std::optional<std::string>& data, const std::string& program,
               std::ostream& out, std::ostream& err) {
    ConfigRun run(program, out, err);
    // --output names where to write, so it is no setting of its own: alone it would write nothing.
    const bool settings_named = !a.words.empty() || !a.file_settings.empty() || a.from;
    if (a.show && (settings_named || a.output)) return run.refuse("--show takes no settings");
    if (!a.show && !settings_named) return run.refuse("name a setting to write, or --show (see --help)");
    // Every CONFIG.MRT setting is checked before anything is made or written.
    DisplaySettings trial;
    // The trial settings are thrown away; only the messages count. A wrong colour thus ends the
    // run before the data folder is made.
    for (const auto& [setting, value] : a.words) {
        if (std::optional<std::string> message = console::apply_config_setting(*setting, value, trial))
            return run.refuse(*message + "; nothing written.");
    }
    fs::path folder;
    try {
        folder = choose_data_folder(data, Environment::of_process());
        // The folder is made only when it will be written to; --show just reads, and --output
        // writes elsewhere.
        if (!a.show && !a.output) make_data_folder(folder);
    } catch (const std::exception& e) {
        return run.fail(e.what());
    }
    const fs::path in_folder = folder / kConfigName;
    if (a.show) return run.show(a.show_file ? std::optional<fs::path>(*a.show_file) : std::nullopt, in_folder);

    // Found without regard to case, as the organiser finds it.
    fs::path target = a.output ? fs::path(*a.output) : in_folder;
    // An existing config.mrt is replaced under its own spelling; otherwise a second file could
    // appear beside it where case matters in file names.
    if (!a.output)
        if (auto found = platform::Files(folder, {}).find_in_data(kConfigName)) target = folder / *found;
    std::optional<std::pair<settings::Settings, std::string>> chosen;
    // Prepared before CONFIG.MRT is written, so that a wrong kelm.toml value leaves both files as
    // they were.
    if (!a.file_settings.empty()) {
        int status = exit_status::kDone;
        chosen = run.changed_settings(folder_of(target), a.file_settings, status);
        if (!chosen) return status;
    }
    // --from alone is enough: it writes that file's settings to the target with no further change.
    if (!a.words.empty() || a.from) {
        // When CONFIG.MRT fails, kelm.toml is not written either.
        if (const int status = run.write_config(a, target); status != exit_status::kDone) return status;
    }
    // With kelm.toml settings only, CONFIG.MRT is left alone and this is the one write.
    return chosen ? run.write_settings(folder_of(target), chosen->first, chosen->second) : exit_status::kDone;
}

int run_config_program(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Writes a CONFIG.MRT for the Kelm organiser from named settings, or describes one in words.",
                 "kelm-config"};
    app.set_version_flag("--version", std::string("kelm-config ") + kVersion);
    std::optional<std::string> data;
    app.add_option("-D,--data", data, "the data folder")->type_name("DIR");
    ConfigArguments a;
    add_config_options(app, a);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as exceptions too, with the code for success;
        // app.exit prints their text. Real errors get the program's own message and usage status
        // instead of CLI11's codes.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e, out, err);
        err << "kelm-config: " << e.what() << "\nRun 'kelm-config --help' for more.\n";
        return exit_status::kUsage;
    }
    return run_config(a, data, "kelm-config", out, err);
}

}  // namespace kelm::cli
