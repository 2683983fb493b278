// SPDX-License-Identifier: MIT
#include "cli/add.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <iostream>

#include "cli/clock.h"
#include "cli/item_words.h"
#include "console/display_settings.h"
#include "interchange/card_text.h"
#include "interchange/text.h"
#include "model/accountant/month_book.h"
#include "model/accountant/reminders.h"
#include "model/notepad/notepad.h"
#include "model/rolodisk/card_file.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "settings/settings.h"
#include "storage/storage.h"

namespace kelm::cli {

namespace fs = std::filesystem;
namespace exit_status = platform::exit_status;
using accountant::Record;

namespace {

// Adds an item, a note or a card to the data folder from command-line words and reports it on
// standard output. run_add, run_note and run_card pass their work to with_folder, which takes the
// folder's lock unless it is a dry run and turns thrown refusals into a message and an exit
// status. The work checks the typed text, loads the list from storage, changes it in memory, and
// saves last. A refusal thrown before the save therefore leaves the stored list as it was, and a
// dry run returns just short of it.
constexpr std::size_t kDescriptionLength = 27;

// Another program holds the folder.
class Busy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No room for what was asked: the message, status 1, nothing written.
class NoRoom : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// False for an empty text, so callers also refuse a missing part such as the middle one of "3//5".
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits alone and tests nothing itself; callers run all_digits first. Leading zeros do no
// harm: "07" is 7.
int number_of(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

// Keeps empty parts, so "3//5" gives "3", "" and "5", and a text without a separator gives itself
// as the one part; the result has at least one element. The parts are views into `s`, whose
// characters must outlive them.
std::vector<std::string_view> split(std::string_view s, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = s.find_first_of(separators, at);
        parts.push_back(s.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

// Steps one day at a time and stops early at 0, which parse_date_word reads as a count running
// past the last supported day.
calendar::PackedDate add_days(calendar::PackedDate day, int n) {
    for (int i = 0; i < n && day != 0; ++i) day = accountant::day_after(day);
    return day;
}

// --- dates ---------------------------------------------------------------------------

constexpr std::array<std::array<const char*, 4>, 7> kWeekdayNames = {{
    {"sunday", "sun", nullptr, nullptr},
    {"monday", "mon", nullptr, nullptr},
    {"tuesday", "tue", "tues", nullptr},
    {"wednesday", "wed", nullptr, nullptr},
    {"thursday", "thu", "thur", "thurs"},
    {"friday", "fri", nullptr, nullptr},
    {"saturday", "sat", nullptr, nullptr},
}};

// 0 = Sunday .. 6 = Saturday, as first_weekday counts. If the 1st is a Friday (5), the 10th is (5
// + 10 - 1) % 7 = 0, a Sunday.
int weekday_of_day(calendar::PackedDate d) {
    return (calendar::first_weekday(calendar::year_of(d), calendar::month_of(d)) + calendar::day_of(d) - 1) % 7;
}

// Expects a word already in lower case. The index found uses the same numbering as weekday_of_day,
// so the two can be subtracted.
std::optional<int> weekday_named(const std::string& word) {
    // Unused places in the table are null, and comparing a std::string with a null pointer is
    // undefined, hence the test before the comparison.
    for (int w = 0; w < 7; ++w)
        for (const char* name : kWeekdayNames[w])
            if (name != nullptr && word == name) return w;
    return std::nullopt;
}

// A word of digits and separators, or a day count: it is meant as a date.
bool looks_like_date(std::string_view w) {
    // A plus sign needs a digit after it to count as a date, so a word like "+guest" remains text.
    if (w.size() >= 2 && w[0] == '+' && std::isdigit(static_cast<unsigned char>(w[1]))) return true;
    if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0]))) return false;
    // A separator is required, so a bare number such as "1985" is text. "12.50" does pass as a
    // date and is then refused as day 50 of a month, not kept as text.
    return w.find_first_of("/-.") != std::string_view::npos &&
           w.find_first_not_of("0123456789/-.") == std::string_view::npos;
}

// `word` serves just the message. The check has to come before packing, because packed fields run
// into each other: day 32 of month 1 would pack as 32 + 32 = 64, which reads back as month 2, day
// 0.
calendar::PackedDate checked_date(int year, int month, int day, std::string_view word) {
    const calendar::ViewedDate d{day, month, year};
    if (!calendar::is_supported_date(d)) throw Refused("'" + std::string(word) + "' is not a day of 1983..2099");
    return calendar::pack_viewed_date(d);
}

// The numbers of a date as typed, in the settings' order.
calendar::PackedDate date_in_order(std::string_view word, calendar::PackedDate today, calendar::DateOrder order) {
    const std::vector<std::string_view> parts = split(word, "/-.");
    // Empty parts fail all_digits, so "3/" and "/5" are refused here along with single numbers and
    // four or more parts.
    if (parts.size() < 2 || parts.size() > 3 || !std::all_of(parts.begin(), parts.end(), all_digits))
        throw Refused("'" + std::string(word) + "' is not a date as " + std::string(calendar::date_form(order)));
    if (parts.size() == 3) {
        calendar::ViewedDate v;
        // parse_date settles the order of the parts and the century of a short year; the day it
        // leaves in `v` is then tested like any other.
        calendar::parse_date(word, v, order);
        return checked_date(v.year, v.month, v.day, word);
    }
    // A day of the year without its year: the next such day from today on.
    const bool day_first = order == calendar::DateOrder::kDayMonthYear;
    // Year-first order reads month then day, like month-first: "05-03" is May 3 there, while
    // "05.03" in day-first order is 5 March.
    const int month = number_of(parts[day_first ? 1 : 0]), day = number_of(parts[day_first ? 0 : 1]);
    const int year = calendar::year_of(today);
    // 1984 is a leap year, so 29 February gets through here and the search below finds a year that
    // has it.
    if (month < 1 || month > 12 || day < 1 || day > calendar::month_length(1984, month))
        throw Refused("'" + std::string(word) + "' is not a day of the year");
    // Today itself counts, since the comparison is >=; packed dates compare in calendar order
    // because the year fills the high bits. "2/29" typed on 1 March 2021 passes over 2021, 2022
    // and 2023, which lack the day, and gives 2024.
    for (int y = year; y <= year + 8 && calendar::is_supported_year(y); ++y)
        if (day <= calendar::month_length(y, month) && calendar::pack_date(y, month, day) >= today)
            return calendar::pack_date(y, month, day);
    throw Refused("'" + std::string(word) + "' falls after 2099");
}

// A day counted back from today ("yesterday", -1d, -2w): meant as a date,
// but one the grammar has no form for.
bool looks_like_day_back(std::string_view w) {
    if (w == "yesterday") return true;
    // Needs a minus sign, at least one digit and a unit, so "-5" and "-d" are not caught and go on
    // as ordinary words.
    if (w.size() < 3 || w[0] != '-' || (w.back() != 'd' && w.back() != 'w')) return false;
    return all_digits(w.substr(1, w.size() - 2));
}

// A date word, or nothing when the word is no date at all.
std::optional<calendar::PackedDate> parse_date_word(const std::string& word, calendar::PackedDate today,
                                                    calendar::DateOrder order) {
    // Matching uses the lower-case copy; messages quote the word as it was typed.
    const std::string w = lower(word);
    // Tested first, because no later test knows these words: "-1d" would otherwise come back as no
    // date, and the item would land on today with "-1d" in its text.
    if (looks_like_day_back(w))
        throw Refused("'" + word + "' is no date add takes: give today, tomorrow, a weekday, +3d, +2w, " +
                      std::string(calendar::date_form(order)) + " or YYYY-MM-DD");
    if (w == "today") return today;
    if (w == "tomorrow") return add_days(today, 1);
    if (const std::optional<int> weekday = weekday_named(w)) {
        // Gives 1..7 days ahead, so naming today's weekday means a week from now. On a Wednesday
        // (3), "friday" is (5 - 3 + 6) % 7 + 1 = 2 and "wednesday" is 6 % 7 + 1 = 7. Adding 6
        // keeps the left side of % from going negative.
        const int ahead = (*weekday - weekday_of_day(today) + 6) % 7 + 1;
        return add_days(today, ahead);
    }
    if (!looks_like_date(w)) return std::nullopt;
    if (w[0] == '+') {
        // Drops the plus sign and the last character, taken to be the unit. For "+3" that leaves
        // an empty count, which all_digits refuses below.
        const std::string_view count = std::string_view(w).substr(1, w.size() - 2);
        const char unit = w.back();
        // Four digits at most keep the count small for number_of and for the day-by-day walk:
        // "+9999w" is 69993 steps at the outside.
        if (!all_digits(count) || count.size() > 4 || (unit != 'd' && unit != 'w'))
            throw Refused("'" + word + "' is not a number of days or weeks ahead, as +3d or +2w");
        const calendar::PackedDate day = add_days(today, number_of(count) * (unit == 'w' ? 7 : 1));
        if (day == 0) throw Refused("'" + word + "' falls after 2099");
        return day;
    }
    // Four digits before the first dash mean YYYY-MM-DD whatever the settings' order is; "85-3-15"
    // does not match and is read in that order.
    const std::vector<std::string_view> iso = split(w, "-");
    if (iso.size() == 3 && iso[0].size() == 4 && all_digits(iso[0]) && all_digits(iso[1]) && all_digits(iso[2]))
        return checked_date(number_of(iso[0]), number_of(iso[1]), number_of(iso[2]), word);
    return date_in_order(w, today, order);
}

// --- times ---------------------------------------------------------------------------

// A word that begins with a digit and has a colon or ends in am/pm: meant as a time.
bool looks_like_time(std::string_view word) {
    // Casts a wider net than parse_time_word accepts: "3.30pm" counts as a time here, so that it
    // draws an error there instead of slipping into the text.
    const std::string w = lower(word);
    if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0]))) return false;
    std::string_view body = w;
    for (std::string_view suffix : {"am", "pm", "a", "p"})
        if (body.ends_with(suffix)) {
            body.remove_suffix(suffix.size());
            return body.find_first_not_of("0123456789:.") == std::string_view::npos;
        }
    // Without am or pm a colon is needed, so "1500" is text while "15:00" is a time.
    return w.find(':') != std::string::npos && w.find_first_not_of("0123456789:.") == std::string::npos;
}

int parse_time_word(const std::string& word) {
    const std::string w = lower(word);
    // Built once at the start so that each check below can throw the same message.
    const Refused wrong("'" + word + "' looks like a time but is none: write 15:00, 3pm or 3:30pm");
    std::string_view body = w;
    int half = -1;  // 0 morning, 1 afternoon, -1 the 24-hour clock
    for (std::string_view suffix : {"am", "pm", "a", "p"})
        if (body.ends_with(suffix)) {
            half = suffix[0] == 'p' ? 1 : 0;
            body.remove_suffix(suffix.size());
            break;
        }
    // One part is an hour alone and two are hour and minute. The checks that follow make sure
    // number_of gets one or two digits.
    const std::vector<std::string_view> parts = split(body, ":");
    if (parts.size() > 2 || !all_digits(parts[0]) || parts[0].size() > 2) throw wrong;
    // A bare hour needs its half of the day: "3" could be either, "3pm" cannot.
    if (parts.size() == 1 && half < 0) throw wrong;
    if (parts.size() == 2 && (parts[1].size() != 2 || !all_digits(parts[1]))) throw wrong;
    int hour = number_of(parts[0]);
    const int minute = parts.size() == 2 ? number_of(parts[1]) : 0;
    if (minute > 59) throw wrong;
    if (half >= 0) {
        if (hour < 1 || hour > 12) throw wrong;
        // Taking the hour modulo 12 first puts 12 at the start of its half: 12am is 0, 12pm is 0 +
        // 12 = 12, and 3pm is 3 + 12 = 15.
        hour = hour % 12 + 12 * half;
    } else if (hour > 24 || (hour == 24 && minute != 0)) {
        throw wrong;
    }
    // Time 0 is what an item without a time carries, so 0:00 and 12am would lose their meaning if
    // stored.
    if (hour == 0 && minute == 0)
        throw Refused("'" + word +
                      "' is midnight, which the book holds as no time: write 24:00 for the end of the day");
    // Hour x 100 + minute, so 3:30pm is 1530; the largest result is 2400.
    return hour * 100 + minute;
}

// --- text ----------------------------------------------------------------------------

// UTF-8 as the organiser's characters, refused when it has one the set lacks
// or a control character, or is longer than `room`.
std::string organiser_text(const std::string& utf8, std::size_t room, const std::string& what) {
    // `what` opens the messages, as in "the text has ...". The length is tested after conversion,
    // when a character takes one byte, so an accented letter counts once although it is two bytes
    // in UTF-8.
    int replaced = 0;
    const std::string text = interchange::cp437_of_utf8(utf8, replaced);
    if (replaced > 0) throw Refused(what + " has characters the organiser cannot store: " + utf8);
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
        throw Refused(what + " has a control character");
    if (text.size() > room)
        throw Refused(what + " has " + std::to_string(text.size()) + " characters; " + std::to_string(room) +
                      " fit: " + utf8);
    return text;
}

// --- the folder ------------------------------------------------------------------------

// The data folder made and locked for a write, or a reason and a status.
platform::FolderLock lock_folder(const fs::path& data) {
    // The error code is examined together with is_directory, so a plain file standing at this path
    // is reported as well.
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec || !fs::is_directory(data)) throw std::runtime_error("cannot make the data folder " + data.string());
    platform::Expected<platform::FolderLock> lock = platform::FolderLock::take(data);
    // Becomes Busy so that with_folder can answer with the busy status, not the general failure.
    if (!lock) throw Busy(lock.failure().reason);
    return std::move(*lock);
}

// Runs the work under the folder's lock (none for a dry run) and turns its
// refusals into a message and a status; what it printed must reach standard output.
int with_folder(const fs::path& data, bool dry_run, std::ostream& out, std::ostream& err,
                const std::function<int()>& work) {
    try {
        // Declared ahead of the work so that it lives through both the work and the flush; in a
        // dry run it stays default-constructed and the folder is not even created.
        platform::FolderLock lock;
        if (!dry_run) lock = lock_folder(data);
        const int status = work();
        // Flushing here brings out write errors still hidden in the buffer. The item may already
        // be saved by now, which is why this message, unlike others below, does not say that
        // nothing was written.
        if (!(out << std::flush)) {
            err << "kelm: standard output cannot be written\n";
            return exit_status::kFailed;
        }
        return status;
    } catch (const Busy& e) {
        err << "kelm: " << data.string() << ": " << e.what() << "; nothing written\n";
        return exit_status::kFolderBusy;
    } catch (const Refused& e) {
        err << "kelm: " << e.what() << "\n";
        return exit_status::kUsage;
    } catch (const NoRoom& e) {
        err << "kelm: " << e.what() << "; nothing written\n";
        return exit_status::kFailed;
    } catch (const storage::SaveFailed& e) {
        err << "kelm: " << e.what() << "; nothing written\n";
        return exit_status::kFailed;
    }
}

// The CONFIG.MRT of the folder, as the organiser lays it over its built-in settings.
console::DisplaySettings display_settings_of(storage::Storage& storage) {
    console::DisplaySettings settings = console::settings_before_config();
    // The image starts as the built-in settings' own bytes, so whatever load_file leaves untouched
    // keeps its built-in value. The file name is in padded form: eight columns for the name, three
    // for the extension.
    console::DisplaySettings::Image image = settings.image();
    storage.load_file("CONFIG  MRT", image);
    return settings.overlaid_with(image);
}

// "12.50" or "1,250": the amount column's digits; anything else is refused.
void parse_amount_option(const std::string& text, Record& r) {
    // Strict on purpose of the call at the end: calendar::parse_amount turns a malformed text into
    // zero without saying so, so everything doubtful has to be refused before it.
    std::string digits = text;
    if (!digits.empty() && digits[0] == '$') digits.erase(0, 1);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::erase(whole, ',');
    // Needs exactly two digits after a point: "12.50" has its point at 2 and a size of 5. "12."
    // and "12.5" fail, and ".50" fails on its empty whole part.
    const bool cents_ok =
        point == std::string::npos || (digits.size() == point + 3 && all_digits(digits.substr(point + 1)));
    if (!all_digits(whole) || whole.size() > 8 || !cents_ok)
        throw Refused("'" + text + "' is not an amount: at most eight digits, and two after a point, as 12.50");
    // Without a point the whole digits go alone and parse_amount supplies the "00". Its result,
    // which tells of a typed T, can be ignored because no letter gets this far.
    calendar::parse_amount(whole + (point == std::string::npos ? "" : digits.substr(point)), r.amount);
}

// Derives the repeat from the first date, so the item recurs on that date's own weekday or day.
// The code returned takes the place of the date in the record. A word other than the four tested
// gives a yearly repeat.
std::uint16_t recurrence_for(const std::string& every, calendar::PackedDate date) {
    using accountant::Recurrence;
    const int month = calendar::month_of(date), day = calendar::day_of(date);
    if (every == "day") return accountant::recurrence_code(Recurrence::kDaily, 0);
    // The code counts weekdays from 1 = Sunday, one more than weekday_of_day.
    if (every == "week") return accountant::recurrence_code(Recurrence::kWeekly, weekday_of_day(date) + 1);
    if (every == "month") return accountant::recurrence_code(Recurrence::kMonthly, day);
    // Place of the day within the quarter, with 31 to a month: 10 May is the second month of its
    // quarter, so (5 - 1) % 3 * 31 + 10 = 41.
    if (every == "quarter") return accountant::recurrence_code(Recurrence::kQuarterly, (month - 1) % 3 * 31 + day);
    return accountant::annual_code(month, day);
}

// Yields text such as " (obligation, 12.50, taxable)" with its own leading blank, or nothing. An
// appointment is the unmarked case and is not mentioned.
std::string details_of(const Record& r) {
    std::vector<std::string> details;
    if (!r.has(accountant::kAppointment)) details.push_back("obligation");
    if (r.has(accountant::kBusiness)) details.push_back("business");
    if (!calendar::is_zero(r.amount)) {
        std::string amount = calendar::format_amount(r.amount);
        // format_amount pads to a fixed column width; the blanks in front are cut for use in a
        // sentence.
        amount.erase(0, amount.find_first_not_of(' '));
        details.push_back(amount);
    }
    if (r.has(accountant::kTaxable)) details.push_back("taxable");
    std::string out;
    for (const std::string& d : details) out += (out.empty() ? " (" : ", ") + d;
    return out.empty() ? out : out + ")";
}

// The day list's add: the day is taken out, the item appended to it, and the
// day put back, within the day's 50 items and the month's 300.
void add_to_month(storage::Storage& storage, const Record& r, calendar::PackedDate today) {
    // The order matters: the perpetual table must be loaded before the month is expanded with it,
    // and room is tested after the day is taken out but before the append. Both refusals leave
    // behind just this local month, because the save is the last step.
    accountant::PerpetualTable perpetuals;
    perpetuals.load(storage);
    accountant::MonthBook month;
    month.load(storage, calendar::year_of(r.date), calendar::month_of(r.date));
    accountant::SilentNotices quiet;
    month.expand(perpetuals, quiet);
    month.take_out_day(r.date, today, quiet);
    if (month.day().full()) throw NoRoom("ERROR - too many appts for this day! (50 at most)");
    if (month.full()) throw NoRoom("ERROR - too many appts in this month! (300 at most)");
    month.day().append(r);
    month.put_back_day();
    storage.note_change(accountant::record_change(storage::Change::Kind::kMonthRecord, nullptr, &r));
    month.save(storage);
}

// The perpetual list's add: appended, and the table sorted as the list keeps it.
void add_perpetual(storage::Storage& storage, const Record& r) {
    // Room is tested before the append, and the sort comes before the save so that the stored
    // table is in order.
    accountant::PerpetualTable perpetuals;
    perpetuals.load(storage);
    if (perpetuals.full()) throw NoRoom("ERROR - No more room. (50 perpetual items at most)");
    perpetuals.append(r);
    perpetuals.sort();
    storage.note_change(accountant::record_change(storage::Change::Kind::kPerpetual, nullptr, &r));
    perpetuals.save(storage);
}

}  // namespace

// Reads a fixed order: an optional date, an optional time, then text, as in "friday 3pm Dentist".
// A date is looked for in the first word alone; a date-like word further on is kept as text.
ItemWords parse_item_words(const std::vector<std::string>& words, calendar::PackedDate today,
                           calendar::DateOrder order) {
    // Without a date word the item is for today, and time 0 stands for no time.
    ItemWords item{today, 0, {}};
    std::size_t at = 0;
    if (at < words.size())
        if (const std::optional<calendar::PackedDate> date = parse_date_word(words[at], today, order)) {
            item.date = *date;
            ++at;
        }
    if (at < words.size() && looks_like_time(words[at])) item.time = parse_time_word(words[at++]);
    std::string text;
    for (; at < words.size(); ++at) {
        // Catches words given in the wrong order: "Dentist 3pm" would otherwise be stored without
        // a time. A quoted "call at 3pm" is a single word that does not begin with a digit, so it
        // passes.
        if (looks_like_time(words[at]))
            throw Refused("'" + words[at] + "' looks like a time inside the text: give the time before the text, " +
                          "or quote the text with it as one word");
        text += (text.empty() ? "" : " ") + words[at];
    }
    if (text.find_first_not_of(' ') == std::string::npos) throw Refused("no text to add");
    // The limit applies to the joined text, blanks between the words included.
    item.text = organiser_text(text, kDescriptionLength, "the text");
    return item;
}

int run_add(const AddArguments& a, const fs::path& data, std::ostream& out, std::ostream& err) {
    return with_folder(data, a.dry_run, out, err, [&] {
        // The clock is read once, so the date words and the month update work from the same today.
        const CommandClock clock = CommandClock::of_process();
        const calendar::PackedDate today = clock.today();
        const settings::Settings s = settings::read_settings(data).settings;
        const ItemWords words = parse_item_words(a.words, today, s.dates);
        platform::Files files(data, {});
        storage::Storage storage(files);
        storage.require_journal();

        Record r;
        r.date = words.date;
        r.time = static_cast<std::int16_t>(words.time);
        r.set_text(words.text);
        if (!a.amount.empty()) parse_amount_option(a.amount, r);
        if (a.taxable) r.flags |= accountant::kTaxable;
        if (a.business) r.flags |= accountant::kBusiness;
        // The day list takes the default kind of CONFIG.MRT; the perpetual list always asks.
        const int kind = display_settings_of(storage)[console::DisplaySettings::kDefaultKind];
        // An explicit obligation wins. Otherwise a repeating item is an appointment, and a day
        // item follows the configured kind, where 0 and 'A' mean appointment, unless an
        // appointment was asked for.
        const bool obligation = a.obligation || (a.every.empty() && !a.appointment && kind != 0 && kind != 'A');
        if (!obligation) r.flags |= accountant::kAppointment;

        // Must be worded while r.date still holds a calendar date; for a repeating item it is
        // overwritten with a recurrence code below.
        std::string said = item_words(r.date, r, s.dates);
        if (!a.every.empty()) {
            // Keeps the first day before the next line replaces r.date with the code.
            r.start = r.date;
            r.date = recurrence_for(a.every, words.date);
            r.status = accountant::kPerpetual;
            said = recurrence_words(r.date, s.dates) + " from " + said;
        }
        said += details_of(r);
        if (a.dry_run) {
            out << "Would add " << said << " (dry run, nothing written)\n";
            return exit_status::kDone;
        }
        if (a.every.empty())
            add_to_month(storage, r, today);
        else
            add_perpetual(storage, r);
        // Printed after the save has returned, so a failed save is not announced as an addition.
        out << "Added " << said << "\n";
        return exit_status::kDone;
    });
}

// --- notes ---------------------------------------------------------------------------------

namespace {

// The text in lines of at most 40 characters, broken at blanks where it can be.
std::vector<std::string> note_lines(const std::string& text) {
    // Each round takes at least one character off `rest`, so the loop ends. A 45-character word
    // without blanks is cut into 40 and 5.
    std::vector<std::string> lines;
    std::string rest = text;
    constexpr std::size_t kWidth = notepad::NotepadBuffer::kLineWidth;
    while (rest.size() > kWidth) {
        // The search starts at index kWidth, one past the last column, so a blank right there
        // allows a completely full line. A blank at index 0 is no use as a break, since it would
        // give an empty line.
        std::size_t cut = rest.rfind(' ', kWidth);
        if (cut == std::string::npos || cut == 0) cut = kWidth;
        lines.push_back(rest.substr(0, cut));
        rest.erase(0, cut);
        // Drops the blanks at the break so that the next line starts with a word; if nothing but
        // blanks is left, `rest` becomes empty.
        rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    }
    // No empty line is added after trailing blanks, yet the result holds at least one line, which
    // run_note relies on when it takes the front.
    if (!rest.empty() || lines.empty()) lines.push_back(rest);
    return lines;
}

std::vector<std::string> notepad_names(const fs::path& data) {
    std::vector<std::string> names;
    std::error_code ec;
    // Errors go to `ec` and end the walk instead of throwing, so a folder that does not exist
    // gives an empty list.
    for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The extension matches in either case and is cut off, while the name keeps its own case.
        // A file called just ".np" has no name and is left out.
        if (name.size() > 3 && lower(name.substr(name.size() - 3)) == ".np" && it->is_regular_file(ec))
            names.push_back(name.substr(0, name.size() - 3));
    }
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

int run_note(const NoteArguments& a, const fs::path& data, std::ostream& out, std::ostream& err) {
    if (a.list) {
        for (const std::string& name : notepad_names(data)) out << name << "\n";
        // The shift binds tighter than ?:, so the condition tests the stream after the flush.
        // Listing takes no lock.
        return out << std::flush ? exit_status::kDone : exit_status::kFailed;
    }
    return with_folder(data, a.dry_run, out, err, [&] {
        std::string text;
        for (const std::string& w : a.words) text += (text.empty() ? "" : " ") + w;
        if (text.find_first_not_of(' ') == std::string::npos) throw Refused("no text to add");
        const std::string line_text = organiser_text(text, notepad::kNotepadCapacity, "the text");
        notepad::Notepad pad(notepad::kNotepadCapacity);
        pad.rename(organiser_text(a.pad, 64, "the notepad's name"));
        // Taken from the pad's name after the rename, so the report shows the file that belongs to
        // that name.
        const std::string file = platform::file_name_of(pad.name());
        platform::Files files(data, {});
        storage::Storage storage(files);
        pad.load(storage);
        notepad::NotepadBuffer& buffer = pad.buffer();
        // The number of the line after the present last one. It has to be read before the loop,
        // because storing lines makes the text grow.
        const int first = buffer.line_number(buffer.used() - 1) + 1;
        const std::vector<std::string> lines = note_lines(line_text);
        for (const std::string& line : lines) {
            // The editor's store at the end of the text: the line typed, then put back.
            buffer.set_current(buffer.used() - 1);
            pad.open_blank_edit_line();
            // Fits because note_lines keeps lines within kLineWidth; the rest of the edit line
            // stays blank.
            std::copy(line.begin(), line.end(), buffer.edit_line().begin());
            if (pad.store_edit_line() == notepad::NotepadBuffer::Store::kRefused) throw NoRoom("Notepad FULL!");
        }
        const std::string where = file + (lines.size() == 1 ? ", line " : ", lines ") + std::to_string(first) +
                                  (lines.size() == 1 ? "" : "-" + std::to_string(first + lines.size() - 1));
        // The lines are already stored in the buffer in memory, so a dry run also finds out when
        // the notepad is full.
        if (a.dry_run) {
            out << "Would add to " << where << " (dry run, nothing written)\n";
            return exit_status::kDone;
        }
        pad.save(storage);
        out << "Added to " << where << ": " << interchange::utf8_of_cp437(lines.front())
            << (lines.size() > 1 ? " ..." : "") << "\n";
        return exit_status::kDone;
    });
}

// --- cards ---------------------------------------------------------------------------------

int run_card(const CardArguments& a, const fs::path& data, std::istream& in, std::ostream& out, std::ostream& err) {
    return with_folder(data, a.dry_run, out, err, [&] {
        std::vector<std::string> lines = a.lines;
        // Without lines among the arguments the card is read from `in` up to its end. In a real
        // run the folder's lock is already held while this waits for input.
        if (lines.empty())
            for (std::string line; std::getline(in, line);) {
                // Removes the carriage return of CR LF line ends, which organiser_text would
                // refuse as a control character.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(line);
            }
        // Must precede the loop that fills the form, which uses the line number as the field
        // index.
        if (lines.size() > static_cast<std::size_t>(rolodisk::kFieldCount))
            throw Refused("a card has six lines; " + std::to_string(lines.size()) + " were given");
        platform::Files files(data, {});
        storage::Storage storage(files);
        rolodisk::CardFile cards(rolodisk::kCardFileCapacity);
        cards.load(storage);
        // The card editor's add: a blank form, the lines typed into it, stored in order.
        cards.begin_add();
        // Fields without a line stay blank. organiser_text holds each text to the field's width,
        // so the copy cannot run past it.
        for (std::size_t f = 0; f < lines.size(); ++f) {
            const std::string text = organiser_text(lines[f], rolodisk::kFieldWidth, "line " + std::to_string(f + 1));
            std::copy(text.begin(), text.end(), cards.form()[f].begin());
        }
        // Stores the card in memory alone, so a dry run too reports a blank card or a full file.
        const rolodisk::CardFile::StoreResult stored = cards.finish_editing();
        if (stored == rolodisk::CardFile::StoreResult::kBlank) throw Refused("the card is blank");
        if (stored == rolodisk::CardFile::StoreResult::kFull) throw NoRoom("ERROR - Rolodisk FULL");
        // The card as the store holds it (the name's first letter raised,
        // trailing blanks gone), not as it was typed.
        const std::string shown = interchange::utf8_card_line(cards.store().current_text());
        if (a.dry_run) {
            out << "Would add the card " << shown << " (dry run, nothing written)\n";
            return exit_status::kDone;
        }
        storage.require_journal();
        // The change is noted before the save, as for the day and perpetual lists, with the card's
        // text as the store holds it.
        storage.note_change({storage::Change::Kind::kCard, std::nullopt, std::string(cards.store().current_text())});
        cards.save(storage);
        out << "Added the card " << shown << "\n";
        return exit_status::kDone;
    });
}

}  // namespace kelm::cli
