// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <CLI/CLI.hpp>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include "cli/add.h"
#include "cli/agenda.h"
#include "cli/config_command.h"
#include "cli/data_folder.h"
#include "cli/exchange.h"
#include "cli/ical_bridge.h"
#include "cli/next.h"
#include "cli/output_file.h"
#include "cli/remind.h"
#include "cli/search.h"
#include "cli/start.h"
#include "cli/version.h"
#include "interchange/csv.h"
#include "interchange/import_report.h"
#include "interchange/vcard.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace kelm::cli {

namespace fs = std::filesystem;
namespace exit_status = platform::exit_status;

namespace {

// usage_error prints this under its message on standard error. The text of --help is built by the
// parser instead, so a new command or option has to be added here by hand.
constexpr std::string_view kUsageText =
    "Usage: kelm [-D DIR]\n"
    "       kelm [-D DIR] agenda [--days N] [--date DATE]\n"
    "       kelm [-D DIR] export (--ics FILE | --vcf FILE | --vdir DIR [--new-vdir] | --csv FILE --cards\n"
    "                             | --csv FILE --report MONTH [--kind K] [--status S]\n"
    "                               [--business B] [--tax T] [--from DAY] [--to DAY])\n"
    "       kelm [-D DIR] import FILE|DIR|- ... [--dry-run]\n"
    "       kelm [-D DIR] remind (--due | --daemon)\n"
    "       kelm [-D DIR] add [OPTIONS] [DATE] [TIME] TEXT...\n"
    "       kelm [-D DIR] note ([--pad NAME] [--dry-run] TEXT... | --list)\n"
    "       kelm [-D DIR] card [--dry-run] [LINE...]\n"
    "       kelm [-D DIR] search [--book] [--notes] [--cards] TERM...\n"
    "       kelm [-D DIR] next [--format FORMAT]\n"
    "       kelm [-D DIR] query TERM...\n"
    "       kelm [-D DIR] sync [--vdir DIR] [--new-vdir] [--dry-run] [--force]\n"
    "       kelm [-D DIR] config (SETTING... | --show [FILE])\n"
    "       kelm help [COMMAND]\n"
    "Run 'kelm --help' for more.\n";

// The largest file import reads.
constexpr std::size_t kImportLimit = 16u << 20;
// The same limit in words, for the message of read_all; the two have to change together.
constexpr std::string_view kImportLimitText = "16 MiB";

// A wrong argument found after parsing, reported as the parser's own are.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of agenda, export, import and sync; the other commands have structs of their own.
// The parser holds references to these fields, so the object has to outlive the parse. An empty
// string means that the option was not given.
struct Arguments {
    // Kept optional so that choose_data_folder can tell a missing -D from a given one.
    std::optional<std::string> data;
    int days = 1;
    std::string date;
    std::string ics, vcf, csv, vdir, report;
    bool cards = false;
    // The kind, status, business and tax choices as add_choice numbers them, and the first and
    // last day of the report.
    accountant::ReportFilter filter;
    std::vector<std::string> import_files;
    // Shared by import and sync, which is possible because a run takes at most one command.
    bool dry_run = false;
    std::string sync_vdir;
    bool force = false;
    bool new_vdir = false;
};

// The numbers of a date or a month typed on the command line: one to four
// digits each, split by '/', '-' or '.'; nothing for anything else.
std::optional<std::vector<std::string>> number_parts(std::string_view text) {
    // There is one part from the start, and a separator opens the next. An empty text, "1//2" or a
    // separator at either end therefore leaves an empty part, which the second loop refuses. A
    // fifth digit in a row fits no branch and is refused at once.
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == '/' || c == '-' || c == '.')
            parts.emplace_back();
        else if (c >= '0' && c <= '9' && parts.back().size() < 4)
            parts.back() += c;
        else
            return std::nullopt;
    }
    for (const std::string& part : parts)
        if (part.empty()) return std::nullopt;
    return parts;
}

// A date in the settings' order, as the organiser reads a typed one ("15.3.85"
// day first), or with a four-digit year first (1985-03-15) in any order;
// nothing when it is not a real day of 1983..2099.
std::optional<calendar::ViewedDate> date_of(std::string_view text, calendar::DateOrder order) {
    const std::optional<std::vector<std::string>> parts = number_parts(text);
    if (!parts || parts->size() != 3) return std::nullopt;
    // "1985-03-15" has four digits in its first part, so it is read year first whatever the
    // settings say, while "15.3.85" keeps the order passed in.
    if ((*parts)[0].size() == 4) order = calendar::DateOrder::kYearMonthDay;
    calendar::ViewedDate d;
    // parse_date answers 0 for a text it does not take, and fills d otherwise. The range is tested
    // separately, since both conditions have to hold.
    if (calendar::parse_date(text, d, order) == 0 || !calendar::is_supported_date(d)) return std::nullopt;
    return d;
}

// A month as MM/YY (YY-MM in year-first order) or YYYY-MM; nothing when it
// is not one of 1983..2099.
std::optional<calendar::YearMonth> month_of(std::string_view text, calendar::DateOrder order) {
    const std::optional<std::vector<std::string>> parts = number_parts(text);
    if (!parts || parts->size() != 2) return std::nullopt;
    // A month-first or day-first order puts the month before the year, so "12/26" is December of
    // year 26, and "2026-12" is turned round by its four digits.
    const bool year_first = (*parts)[0].size() == 4 || order == calendar::DateOrder::kYearMonthDay;
    const std::string& year = (*parts)[year_first ? 0 : 1];
    const std::string& month = (*parts)[year_first ? 1 : 0];
    // The month is checked as its own first day: "12/26" becomes "12/1/26" and goes through
    // date_of, so a two-digit year gets the same century as in a typed date, and month 13 fails
    // there.
    const std::optional<calendar::ViewedDate> first = date_of(month + "/1/" + year, calendar::DateOrder::kMonthDayYear);
    if (!first) return std::nullopt;
    return calendar::YearMonth{first->year, first->month};
}

// "MM/YY", "MM.YY" or "YY-MM": the order's date form without its day.
std::string month_form(calendar::DateOrder order) {
    std::string form(calendar::date_form(order));
    const std::size_t day = form.find("DD");
    // Three characters go, the day and one separator. With the day at 3, as in "MM/DD/YY", erasing
    // starts at 2 and leaves "MM/YY". With the day in front there is no separator before it, so
    // erasing starts at 0 and takes the one after it.
    return form.erase(day == 0 ? 0 : day - 1, 3);
}

// The local day straight from the system clock, so KELM_NOW does not move the agenda. tm counts
// months from 0 and years from 1900: December 2026 arrives as 11 and 126.
calendar::ViewedDate today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

// A choice of the report dialog: the first word 1, the second 2, "both" 3.
CLI::Option* add_choice(CLI::App* app, const std::string& name, int& choice, const std::string& first,
                        const std::string& second, const std::string& what) {
    // The callback keeps a reference to choice, which has to live until parsing is over, but its
    // own copy of first. The membership check runs before the callback, so a word that is neither
    // first nor "both" can only be second. The check's empty description keeps its word list out
    // of the help, where the type name already shows it.
    return app
        ->add_option_function<std::string>(
            name, [&choice, first](const std::string& v) { choice = v == first    ? 1
                                                                    : v == "both" ? 3
                                                                                  : 2; },
            what + " (default both)")
        ->check(CLI::IsMember(std::vector<std::string>{first, second, "both"}).description(""))
        ->type_name(first + "|" + second + "|both");
}

// A file through the atomic save in its own folder, so that a failed export
// leaves the file it would replace whole; "-" is standard output.
void write_output(const std::string& target, const std::string& text, std::ostream& out) {
    if (target == "-") {
        // Not flushed here: run_command_line flushes at the end and reports output that did not
        // arrive.
        out << text;
        return;
    }
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // With ENOENT there was no file to keep, so the message then leaves out the assurance that the
    // old one is unchanged.
    if (const std::optional<platform::Failure> failure = write_named_file(target, bytes))
        throw std::runtime_error("cannot write " + target + ": " + failure->reason +
                                 (failure->error == ENOENT ? "" : "; it is as it was"));
}

// Reads all of an open file, up to the limit; the reason when it could not.
std::string read_all(int fd, const std::string& name) {
    // Read piece by piece, without asking for a size first, because standard input may be a pipe.
    // The descriptor stays open; closing it is the caller's part.
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read before any data came is no error, so the read is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("cannot read " + name + ": " + platform::failure_reason(errno));
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
        // Tested after each piece, so an endless input is given up at most one buffer, 65,536
        // bytes, past the limit. A file of exactly 16 MiB is still taken.
        if (text.size() > kImportLimit)
            throw interchange::ImportFailed(name + ": the file is larger than " + std::string(kImportLimitText) +
                                            "; nothing was imported");
    }
}

// A file to import: only a regular file is read, opened without blocking so
// that a named pipe nobody writes to cannot hang the run.
std::string read_input(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A name that is not there is no such file, not the data folder gone.
        const int error = errno;
        // read_inputs sends a name here when it is not an existing folder, so a missing "cards/"
        // arrives with its slash and is reported as a folder.
        const std::string reason = error != ENOENT       ? platform::failure_reason(error)
                                   : name.ends_with('/') ? "no such folder"
                                                         : "no such file";
        throw std::runtime_error("cannot read " + name + ": " + reason);
    }
    struct stat st {};
    // The open descriptor is examined, not the name, so the file that is checked is the same one
    // that is read, even if the name is given to another file meanwhile. If fstat fails, st is
    // still all zero and the message does not speak of a pipe.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw interchange::ImportFailed(name + ": not a regular file" +
                                        (S_ISFIFO(st.st_mode) ? std::string(" (a named pipe)") : std::string()) +
                                        "; nothing was imported");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // read_all throws on a read error and on a file over the limit; the descriptor has to be
    // closed on that way out too.
    try {
        std::string text = read_all(fd, name);
        ::close(fd);
        return text;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// The files of an import run: each file named, every .ics and .vcf file in a
// folder named (one level, in the order of their names), and standard input
// for "-".
std::vector<interchange::ImportInput> read_inputs(const std::vector<std::string>& names) {
    std::vector<interchange::ImportInput> inputs;
    std::size_t total = 0;
    // Each text passes through here, so the limit on the whole run covers named files, files of a
    // folder and standard input together. The size is added before the text is moved away, and the
    // name stays with the text.
    auto take = [&](const std::string& name, std::string text) {
        total += text.size();
        if (total > interchange::kLargestImportRun)
            throw interchange::ImportFailed("the files are larger than 64 MiB together; nothing was imported");
        inputs.push_back({name, std::move(text)});
    };
    bool read_standard_input = false;
    for (const std::string& name : names) {
        // With an error code, is_directory answers false for a name that is missing or cannot be
        // examined. Such a name falls through to read_input, which gives the reason.
        std::error_code ec;
        if (name == "-") {
            // The first reading goes to the end of the input, so a second would find nothing
            // there.
            if (read_standard_input) throw UsageError("standard input (-) can be named only once");
            read_standard_input = true;
            take("-", read_all(STDIN_FILENO, "standard input"));
        } else if (fs::is_directory(name, ec)) {
            std::vector<std::string> found;
            // An error while opening or stepping through the folder ends the loop with ec set, and
            // is reported once after it. A listing that broke off is therefore never imported as
            // if it were whole.
            for (fs::directory_iterator it(name, ec), end; !ec && it != end; it.increment(ec)) {
                std::string ext = it->path().extension().string();
                std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
                // The ending was put in lower case first, so "A.ICS" counts. Subfolders are passed
                // over, and so are .csv files, which have to be named themselves.
                if ((ext == ".ics" || ext == ".vcf") && it->is_regular_file(ec)) found.push_back(it->path().string());
            }
            if (ec) throw std::runtime_error("cannot read the folder " + name + ": " + ec.message());
            if (found.empty())
                throw interchange::ImportFailed(name + ": a folder without .ics or .vcf files; nothing was imported");
            // A directory is listed in no fixed order; sorting makes two runs over the same folder
            // read its files alike.
            std::sort(found.begin(), found.end());
            for (const std::string& file : found) take(file, read_input(file));
        } else {
            take(name, read_input(name));
        }
    }
    return inputs;
}

// The folder's kelm.toml: each problem on standard error, and the command
// goes on with the built-in value of the key at fault, as the problem says.
settings::Settings folder_settings(const fs::path& data, std::ostream& err) {
    // Reading the settings does not throw for a faulty key: the problems come back as a list
    // beside usable settings.
    const settings::SettingsFile file = settings::read_settings(data);
    for (const std::string& problem : file.problems) err << "kelm: " << problem << '\n';
    return file.settings;
}

int run_agenda(const Arguments& a, std::ostream& out, std::ostream& err) {
    // The clock is read once, so that the default first day and the day the lists are marked
    // against are the same even when midnight passes during the run.
    const calendar::ViewedDate now = today();
    const fs::path data = choose_data_folder(a.data, Environment::of_process());
    // The first day typed and the day titles in the date order of the folder's
    // settings, as the organiser reads and shows them.
    const calendar::DateOrder order = folder_settings(data, err).dates;
    calendar::ViewedDate first = now;
    if (!a.date.empty()) {
        const std::optional<calendar::ViewedDate> typed = date_of(a.date, order);
        if (!typed)
            throw UsageError("--date: not a date of 1983..2099 as " + std::string(calendar::date_form(order)) +
                             " or YYYY-MM-DD: " + a.date);
        // The typed day replaces only the start of the run; the lists are still shown as they
        // stand today.
        first = *typed;
    }
    // Opening the view loads no month yet; agenda_text has each one loaded when it reaches it.
    BookView book(data);
    out << agenda_text(book, first, a.days, calendar::pack_viewed_date(now), order);
    return exit_status::kDone;
}

// The sync runs in kelm-sync, which talks to the user itself.
int run_sync_helper(const fs::path& data, const std::vector<std::string>& words) {
    make_data_folder(data);
    // The helper's own path comes first, then the data folder, then the options as run_sync or
    // run_export put them together.
    std::vector<std::string> command{helper_path("kelm-sync").string(), data.string()};
    command.insert(command.end(), words.begin(), words.end());
    // The helper writes to the same standard output, so what is still buffered here has to go out
    // first or it would appear after the helper's lines.
    std::cout.flush();
    const platform::Expected<platform::Collected> ran =
        platform::run_attached(command, platform::EndingSignals::kPassOn);
    // Only a helper that could not be run is an error here. One that ran and failed has told the
    // user itself, and its status becomes that of kelm.
    if (!ran) throw std::runtime_error(ran.failure().reason);
    return ran->status;
}

int run_sync(const Arguments& a) {
    const fs::path data = choose_data_folder(a.data, Environment::of_process());
    std::vector<std::string> words;
    // Without --vdir the word is left out altogether, and the helper falls back on sync_vdir from
    // kelm.toml.
    if (!a.sync_vdir.empty()) words.insert(words.end(), {"--vdir", a.sync_vdir});
    if (a.dry_run) words.push_back("--dry-run");
    if (a.force) words.push_back("--force");
    if (a.new_vdir) words.push_back("--new-vdir");
    return run_sync_helper(data, words);
}

int run_export(const Arguments& a, std::ostream& out, std::ostream& err) {
    // Each option given counts 1, so --ics with --vcf makes 2 and is refused, as is none at all
    // with 0.
    const int targets = !a.ics.empty() + !a.vcf.empty() + !a.csv.empty() + !a.vdir.empty();
    if (targets != 1) throw UsageError("export needs exactly one of --ics, --vcf, --csv and --vdir");
    // The two sides are equal when both --cards and --report are given or when neither is; either
    // way it is not clear what the CSV should hold.
    if (!a.csv.empty() && a.cards == !a.report.empty())
        throw UsageError("--csv needs either --cards or --report MONTH");
    // If only one of the two days was typed, it is compared with the default of the other. These
    // checks need no settings, so they come before the data folder is chosen.
    if (a.filter.first_day > a.filter.last_day)
        throw UsageError("--from " + std::to_string(a.filter.first_day) + " is after --to " +
                         std::to_string(a.filter.last_day) + ": no day would be listed");
    const fs::path data = choose_data_folder(a.data, Environment::of_process());
    const calendar::DateOrder order = folder_settings(data, err).dates;
    std::optional<calendar::YearMonth> month;
    // The assignment is made only when a report was asked for; otherwise month stays empty, which
    // later means that no report is written. The check has to wait until here because the order of
    // "12/26" depends on the folder's settings.
    if (!a.report.empty() && !(month = month_of(a.report, order)))
        throw UsageError("--report: not a month of 1983..2099 as " + month_form(order) + " or YYYY-MM: " + a.report);
    BookView book(data);
    if (!a.ics.empty()) {
        const HelperResult ics = run_ical_helper({"export", data.string()}, {});
        // The helper's status is passed on before anything is written, so a failed conversion
        // leaves an existing target file alone.
        if (ics.status != exit_status::kDone) return ics.status;
        write_output(a.ics, ics.out, out);
    }
    if (!a.vcf.empty()) write_output(a.vcf, interchange::vcards_of(book.card_texts()), out);
    if (a.cards) write_output(a.csv, interchange::cards_csv(book.card_texts()), out);
    if (month) write_output(a.csv, report_csv_of(book, month->year, month->month, a.filter), out);
    // A one-way sync: the same guards, and only the vdir files the state says are Kelm's.
    if (!a.vdir.empty()) {
        // The same helper as for kelm sync; --one-way is what makes this an export.
        std::vector<std::string> words{"--vdir", a.vdir, "--one-way"};
        if (a.new_vdir) words.push_back("--new-vdir");
        return run_sync_helper(data, words);
    }
    return exit_status::kDone;
}

// Reads every file, then lets the iCalendar helper, which holds the folder's
// lock while it writes, map and add them all or none.
int run_import(const Arguments& a, std::ostream& out, std::ostream& err) {
    const fs::path data = choose_data_folder(a.data, Environment::of_process());
    // The settings themselves are not used here; the call is made so that problems in kelm.toml
    // are reported.
    folder_settings(data, err);
    // All inputs are read before the helper starts, so a file that is missing or too large ends
    // the run while the book is still untouched.
    const std::vector<interchange::ImportInput> inputs = read_inputs(a.import_files);
    std::vector<std::string> words{"import", data.string()};
    if (a.dry_run) words.push_back("--dry-run");
    // The names and texts go to the helper as one framed input, so that it can tell the files
    // apart.
    const HelperResult imported = run_ical_helper(words, interchange::framed_inputs(inputs));
    // Printed whatever the status is, so a report that comes with a failure is not lost.
    out << imported.out;
    return imported.status;
}

// kelm help [COMMAND]: the text --help prints.
int print_help(const CLI::App& app, const std::string& topic, std::ostream& out) {
    if (topic.empty()) {
        // The formatter is called directly because app.help() passes on to the command that was
        // parsed, which is "help" here, and would describe that one instead of the whole program.
        out << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
        return exit_status::kDone;
    }
    const CLI::App* command = nullptr;
    // The empty filter lists all commands; without an argument the list would hold just those
    // parsed on this command line.
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->get_name() == topic) command = sub;
    if (command == nullptr) throw UsageError("help: no command '" + topic + "'");
    // The program's name is passed as the prefix, so the usage line begins with "kelm" and then
    // the command.
    out << command->help(app.get_name());
    return exit_status::kDone;
}

// The options of the commands kept in files of their own: the option parser
// is compiled here alone, the one file that pays for its templates.
void add_remind_options(CLI::App& command, RemindArguments& a) {
    CLI::Option* due = command.add_flag("--due", a.due, "give every warning that is due and has not fired, then end");
    CLI::Option* daemon =
        command.add_flag("--daemon", a.daemon, "give each warning as it comes, until stopped (one a data folder)");
    // The parser refuses both together. That one of them is given is checked in run_parsed.
    due->excludes(daemon);
}

void add_add_options(CLI::App& command, AddArguments& a) {
    // The words arrive as separate strings. What is a date, a time or text is not decided by the
    // parser.
    command.add_option("words", a.words, "[DATE] [TIME] TEXT")->required();
    CLI::Option* obligation = command.add_flag("--obligation", a.obligation, "an obligation, not an appointment");
    // Only both flags together are refused. With neither, both stay false, and the default kind of
    // CONFIG.MRT applies, as the help text says.
    command.add_flag("--appointment", a.appointment, "an appointment, whatever CONFIG.MRT's default kind")
        ->excludes(obligation);
    // Taken as plain text; the parser does not check that it is an amount.
    command.add_option("--amount", a.amount, "the amount, as 12.50")->type_name("AMOUNT");
    command.add_flag("--business", a.business, "business, not personal");
    command.add_flag("--taxable", a.taxable, "taxable");
    command.add_option("--every", a.every, "a perpetual item, from DATE on")
        ->check(CLI::IsMember({"day", "week", "month", "quarter", "year"}).description(""))
        ->type_name("day|week|month|quarter|year");
    command.add_flag("--dry-run", a.dry_run, "say what would be stored, storing nothing");
}

void add_note_options(CLI::App& command, NoteArguments& a) {
    // Not marked as required, since --list works without any text.
    command.add_option("text", a.words, "the line to append (a longer text takes several)");
    command.add_option("--pad", a.pad, "the notepad (default NOTES)")->type_name("NAME");
    command.add_flag("--list", a.list, "list the folder's notepads");
    command.add_flag("--dry-run", a.dry_run, "say what would be stored, storing nothing");
}

void add_card_options(CLI::App& command, CardArguments& a) {
    // Not marked as required either: run_card is also handed standard input, from which the lines
    // can come.
    command.add_option("lines", a.lines, "the card's lines, the name first (else up to six lines on standard input)");
    command.add_flag("--dry-run", a.dry_run, "say what would be stored, storing nothing");
}

void add_search_options(CLI::App& command, SearchArguments& a) {
    // A missing term raises RequiredError, which run_parsed answers with a sentence of its own.
    command.add_option("term", a.words, "what to find, without regard to case or accents")->required();
    command.add_flag("--book", a.book, "in the appointment book and the perpetual items");
    command.add_flag("--notes", a.notes, "in the notepads");
    command.add_flag("--cards", a.cards, "in the cards");
}

void add_query_options(CLI::App& command, QueryArguments& a) {
    command.add_option("term", a.words, "a part of the name or the address")->required();
}

void add_next_options(CLI::App& command, NextArguments& a) {
    command
        .add_option("--format", a.format,
                    "the line, with {time} {text} {date} {day} {minutes} {amount} {kind} (default \"{time} {text}\")")
        ->type_name("FORMAT");
}

// Returns the status for wrong usage, so that a handler can report and return in one statement.
int usage_error(const std::string& message, std::ostream& err) {
    err << "kelm: " << message << '\n' << kUsageText;
    return exit_status::kUsage;
}

}  // namespace

namespace {

// Declared ahead for run_command_line. Both unnamed namespaces of this file are the same one, so
// the definition further down is this function.
int run_parsed(int argc, const char* const* argv, const Launch& launch);

}  // namespace

int run_command_line(int argc, const char* const* argv, const Launch& launch) {
    // run_parsed has many ways out; calling it from here puts the check of the output behind all
    // of them.
    const int status = run_parsed(argc, argv, launch);
    // Output that did not arrive (a full disk, a closed pipe) is a failure of its own.
    if (!launch.out.flush()) {
        // A stream does not have to set errno when it fails, so a plain input/output error is
        // named when it is 0.
        launch.err << "kelm: cannot write the output: " << platform::failure_reason(errno ? errno : EIO) << '\n';
        // A command that had already failed keeps its own status; only a success is turned into a
        // failure.
        return status == exit_status::kDone ? exit_status::kFailed : status;
    }
    return status;
}

namespace {

int run_parsed(int argc, const char* const* argv, const Launch& launch) {
    Arguments a;
    CLI::App app{"Kelm, a personal organiser for the text terminal: without a command it starts the organiser.",
                 "kelm"};
    // The parser reports --version by throwing, as it does for --help; the handler for parse
    // errors below prints the text.
    app.set_version_flag("--version", std::string("kelm ") + kVersion);
    app.add_option("-D,--data", a.data,
                   "the data folder (default: the current folder when it holds Kelm files, "
                   "else $XDG_DATA_HOME/kelm)")
        ->type_name("DIR");
    // None or one: no command starts the organiser, and two commands in one run are refused.
    app.require_subcommand(0, 1);

    CLI::App* agenda = app.add_subcommand("agenda", "print the day lists of today and the following days");
    agenda->add_option("--days", a.days, "how many days, from the first (default 1)")
        ->type_name("N")
        ->check(CLI::Range(1, 3660).description(""));
    agenda->add_option("--date", a.date, "the first day (default today), in kelm.toml's date order or as YYYY-MM-DD")
        ->type_name("DATE");

    CLI::App* exp = app.add_subcommand("export", "write the book or the cards in another program's format");
    exp->add_option("--ics", a.ics, "the appointment book as iCalendar")->type_name("FILE|-");
    exp->add_option("--vcf", a.vcf, "the cards as vCard 3.0")->type_name("FILE|-");
    exp->add_option("--csv", a.csv, "CSV of the cards or of a month's report")->type_name("FILE|-");
    exp->add_option("--vdir", a.vdir, "DIR/calendar/*.ics and DIR/contacts/*.vcf for sync tools")->type_name("DIR");
    // get_option throws for an option it does not know, so --vdir has to be added before this
    // line.
    exp->add_flag("--new-vdir", a.new_vdir,
                  "with --vdir: the vdir from now on, though the last was another; deletes nothing")
        ->needs(exp->get_option("--vdir"));
    exp->add_flag("--cards", a.cards, "with --csv: the cards, six columns");
    // The pointer is kept so that the filter options below can depend on it: --kind or --from
    // without --report is refused by the parser.
    CLI::Option* report = exp->add_option("--report", a.report,
                                          "with --csv: the month's report, MM/YY (YY-MM when kelm.toml's "
                                          "dates are ymd) or YYYY-MM")
                              ->type_name("MONTH");
    add_choice(exp, "--kind", a.filter.kind, "appointments", "obligations", "report: the kind")->needs(report);
    add_choice(exp, "--status", a.filter.status, "active", "completed", "report: the status")->needs(report);
    add_choice(exp, "--business", a.filter.business, "business", "personal", "report: business or personal")
        ->needs(report);
    add_choice(exp, "--tax", a.filter.tax, "non-taxable", "taxable", "report: taxable or not")->needs(report);
    // The range is the same for all months; run_export compares the two days with each other.
    exp->add_option("--from", a.filter.first_day, "report: the first day")
        ->type_name("DAY")
        ->check(CLI::Range(1, 31).description(""))
        ->needs(report);
    exp->add_option("--to", a.filter.last_day, "report: the last day")
        ->type_name("DAY")
        ->check(CLI::Range(1, 31).description(""))
        ->needs(report);

    CLI::App* imp = app.add_subcommand("import", "add the items and cards of .ics, .vcf and .csv files, all or none");
    imp->add_option("FILE", a.import_files,
                    "the files, each one's kind told by its content; a folder: its .ics and .vcf files; "
                    "-: standard input")
        ->type_name("FILE|DIR|-")
        ->required();
    imp->add_flag("--dry-run", a.dry_run, "report what would be added, writing nothing");

    CLI::App* sync = app.add_subcommand("sync", "keep the book and the cards in step with a vdir, both ways");
    sync->add_option("--vdir", a.sync_vdir, "the vdir (default: sync_vdir in kelm.toml)")->type_name("DIR");
    sync->add_flag("--dry-run", a.dry_run, "print what would be done, writing nothing");
    sync->add_flag("--new-vdir", a.new_vdir,
                   "sync with this vdir from now on, though the last sync was with another (or it moved): nothing is "
                   "deleted on either side");
    sync->add_flag("--force", a.force,
                   "go on although the run deletes many items, or all those synced with a collection (listed first), "
                   "or fills an empty data folder");

    // One of its two options is checked after parsing: the parser's own
    // requirement adds a line, and a trailing blank, to the description.
    CLI::App* remind =
        app.add_subcommand("remind", "give the alarm's warnings while the organiser is closed (--due or --daemon)");
    // This and the other argument structs are locals of this function because the parser writes
    // into them through references while app.parse runs.
    RemindArguments remind_arguments;
    add_remind_options(*remind, remind_arguments);

    CLI::App* add = app.add_subcommand("add", "add an item to the book, as the entry form stores it");
    AddArguments add_arguments;
    add_add_options(*add, add_arguments);

    CLI::App* note = app.add_subcommand("note", "append a line to a notepad");
    NoteArguments note_arguments;
    add_note_options(*note, note_arguments);

    CLI::App* card = app.add_subcommand("card", "add a card of up to six lines to the card file");
    CardArguments card_arguments;
    add_card_options(*card, card_arguments);

    CLI::App* search = app.add_subcommand("search", "find a term in the book, the notepads and the cards");
    SearchArguments search_arguments;
    add_search_options(*search, search_arguments);

    CLI::App* next = app.add_subcommand("next", "print the next timed item of today, for a status bar");
    NextArguments next_arguments;
    add_next_options(*next, next_arguments);

    CLI::App* query = app.add_subcommand("query", "the cards' e-mail addresses, for a mail client's address query");
    QueryArguments query_arguments;
    add_query_options(*query, query_arguments);

    CLI::App* config = app.add_subcommand("config", "write or describe the settings, as kelm-config does");
    // The word may stand anywhere, so "kelm help config" finds the options built and can list
    // them. Another command whose text contains the word builds them without using them.
    ConfigArguments config_arguments;
    // Its many options cost more to build than a short command takes to run:
    // they are built only when the words may ask for them.
    if (std::any_of(argv + 1, argv + argc, [](const char* word) { return std::string_view(word) == "config"; }))
        add_config_options(*config, config_arguments);

    CLI::App* help = app.add_subcommand("help", "print this help, or a command's (as --help does)");
    std::string topic;
    help->add_option("COMMAND", topic, "the command");

    try {
        // Wrong arguments, --help and --version all leave this call as exceptions, so the lines
        // below run only after a complete parse.
        app.parse(argc, argv);
        // Answered before a data folder is chosen, so help does not depend on one.
        if (help->parsed()) return print_help(app, topic, launch.out);
        if (agenda->parsed()) return run_agenda(a, launch.out, launch.err);
        if (exp->parsed()) return run_export(a, launch.out, launch.err);
        if (imp->parsed()) return run_import(a, launch.out, launch.err);
        if (sync->parsed()) return run_sync(a);
        // The commands that take the data folder as it is chosen, once, here.
        if (app.get_subcommands().size() == 1 && !config->parsed()) {
            // Checked before the data folder is chosen, so a wrong call is reported as such even
            // where no folder can be used.
            if (remind->parsed() && !remind_arguments.due && !remind_arguments.daemon)
                throw UsageError("remind needs --due or --daemon");
            const fs::path data = choose_data_folder(a.data, Environment::of_process());
            if (remind->parsed()) return run_remind(remind_arguments, data, launch.out, launch.err);
            if (search->parsed()) return run_search(search_arguments, data, launch.out, launch.err);
            if (next->parsed()) return run_next(next_arguments, data, launch.out, launch.err);
            if (query->parsed()) return run_query(query_arguments, data, launch.out, launch.err);
            if (add->parsed()) return run_add(add_arguments, data, launch.out, launch.err);
            if (note->parsed()) return run_note(note_arguments, data, launch.out, launch.err);
            // Only card is left at this point. A new command that uses the chosen folder needs its
            // own line above, or it would be run as card.
            return run_card(card_arguments, data, std::cin, launch.out, launch.err);
        }
        // config is handed the -D option as it was typed, not a folder already chosen.
        if (config->parsed()) return run_config(config_arguments, a.data, "kelm", launch.out, launch.err);
        // Reached when no command was given.
        return start_in_data_folder(a.data, launch.start_organiser);
    } catch (const CLI::RequiredError& e) {
        // A command without the words it works on, said in its own terms.
        const std::pair<const CLI::App*, const char*> needs[] = {
            {add, "add needs the item's text, as in: kelm add tomorrow 3pm Dentist"},
            {imp, "import needs a file, a folder or - (standard input)"},
            {search, "search needs a term to find"},
            {query, "query needs a term to look up"},
        };
        // The command named on the line already counts as parsed when its missing words are
        // noticed, so "kelm add" alone finds the first entry. Any other missing requirement keeps
        // the parser's own message. RequiredError is a kind of ParseError and has to be caught
        // before it.
        for (const auto& [command, message] : needs)
            if (command->parsed()) return usage_error(message, launch.err);
        return usage_error(e.what(), launch.err);
    } catch (const CLI::ParseError& e) {
        // --help and --version arrive here with the exit code for success; app.exit prints their
        // text and gives the status to return.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e, launch.out, launch.err);
        return usage_error(e.what(), launch.err);
    } catch (const UsageError& e) {
        // UsageError is also a std::exception; this handler has to stand before the general one,
        // or the usage text and its status would be lost.
        return usage_error(e.what(), launch.err);
    } catch (const std::exception& e) {
        // What failed while working, not in the words typed: the message alone, without the usage
        // text.
        launch.err << "kelm: " << e.what() << '\n';
        return exit_status::kFailed;
    }
}

}  // namespace

namespace {

// What start_organiser executes. run_commands_program replaces it with argv[0] before the command
// line is read.
const char* g_kelm = "kelm";

// Starts the organiser by running kelm again, as the words asked for it.
int start_organiser(const fs::path& data) {
    // Joined with "=" into one word, so a folder whose name begins with "-" is not taken for an
    // option. The string has to live until execv, since argv points into it.
    const std::string folder = "--data=" + data.string();
    char* const argv[] = {const_cast<char*>("kelm"), const_cast<char*>(folder.c_str()), nullptr};
    ::execv(g_kelm, argv);
    // execv returns only when it failed; on success the organiser has replaced this process.
    std::fprintf(stderr, "kelm: cannot start %s: %s\n", g_kelm, std::strerror(errno));
    return exit_status::kInternal;
}

}  // namespace

int run_commands_program(int argc, char** argv) {
    if (argc > 0) g_kelm = argv[0];
    // A write to a closed pipe or past a file-size limit fails and is reported.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    // Writes that fail come back as errors because the two signals above are ignored, and
    // run_command_line can then report them. The organiser is passed in as a function, called when
    // no command was given.
    const int status = run_command_line(argc, argv, {start_organiser, std::cout, std::cerr});
    // A signal passed on to a helper ends us too, once its outcome is told.
    if (const int sig = platform::passed_on_signal(); sig != 0) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }
    // After a signal that ends the process this is not reached, and the caller sees the signal
    // instead of a status.
    return status;
}

}  // namespace kelm::cli
