// SPDX-License-Identifier: MIT
#include "cli/next.h"

#include <optional>

#include "cli/book_view.h"
#include "cli/clock.h"
#include "cli/item_words.h"
#include "interchange/text.h"
#include "model/accountant/alarm.h"
#include "model/accountant/month_book.h"
#include "platform/exit_status.h"
#include "settings/settings.h"

namespace kelm::cli {

namespace fs = std::filesystem;
namespace exit_status = platform::exit_status;

namespace {

// The format with each {field} replaced; nothing when a field is unknown.
std::optional<std::string> filled(const std::string& format, const accountant::Record& r, calendar::PackedDate today,
                                  int now, calendar::DateOrder order) {
    // Walks the format with `at` on the first character not yet handled. Each turn copies the
    // plain text up to the next opening brace, adds the field's value and steps past the closing
    // brace. A closing brace with no opening one before it is copied as plain text.
    std::string out;
    for (std::size_t at = 0; at < format.size();) {
        const std::size_t open = format.find('{', at);
        if (open == std::string::npos) {
            out += format.substr(at);
            break;
        }
        const std::size_t close = format.find('}', open);
        if (close == std::string::npos) return std::nullopt;
        out += format.substr(at, open - at);
        const std::string field = format.substr(open + 1, close - open - 1);
        if (field == "time") {
            out += time_words(r.time);
        } else if (field == "text") {
            out += interchange::utf8_of_cp437(r.text());
        } else if (field == "date") {
            out += calendar::format_date(today, order);
        } else if (field == "day") {
            out += weekday_words(today);
        } else if (field == "minutes") {
            // Both times go through minutes_of before the subtraction. For an item run_next has
            // chosen, the time is later than now.
            out += std::to_string(accountant::minutes_of(r.time) - accountant::minutes_of(now));
        } else if (field == "amount") {
            std::string amount = calendar::format_amount(r.amount);
            // Strips the leading spaces. For an amount that is all spaces the search gives npos,
            // which substr would throw on; the min turns it into the size, and so into an empty
            // string.
            out += amount.substr(std::min(amount.size(), amount.find_first_not_of(' ')));
        } else if (field == "kind") {
            out += r.has(accountant::kAppointment) ? "appointment" : "obligation";
        } else {
            return std::nullopt;
        }
        at = close + 1;
    }
    return out;
}

}  // namespace

int run_next(const NextArguments& a, const fs::path& data, std::ostream& out, std::ostream& err) {
    const CommandClock clock = CommandClock::of_process();
    const accountant::LocalTime now = accountant::local_time_of(clock.now());
    if (now.day == 0) throw std::runtime_error("today lies outside 1983..2099");
    const calendar::DateOrder order = settings::read_settings(data).settings.dates;
    // A trial run on an empty record checks the format before the book is opened, so a bad format
    // is reported even on a day with nothing left to show.
    accountant::Record probe;
    if (!filled(a.format, probe, now.day, now.time, order)) {
        err << "kelm: --format: a field that is none, or a brace not closed: " << a.format << "\n";
        return exit_status::kUsage;
    }
    BookView book(data);
    const accountant::MonthBook& month = book.month(calendar::year_of(now.day), calendar::month_of(now.day));
    // The alarm's choice: the earliest of today's timed items still ahead, a completed one left out.
    const accountant::Record* next = nullptr;
    // An item at the present minute no longer counts as ahead, and an untimed one, with time 0,
    // never does. Of two items at the same time the first in the table wins, as the comparison is
    // strict.
    for (const accountant::Record& r : month.records().records())
        if (r.time > now.time && r.status != accountant::kCompleted && accountant::shown_on_day(r, now.day, now.day) &&
            (next == nullptr || r.time < next->time))
            next = &r;
    if (next == nullptr) return exit_status::kDone;
    // The result needs no test: whether a field is known depends on the format alone, and the
    // trial run has passed it. The flush comes before the check below so that a failed write shows
    // there.
    out << *filled(a.format, *next, now.day, now.time, order) << "\n" << std::flush;
    if (!out) throw std::runtime_error("standard output cannot be written");
    return exit_status::kDone;
}

}  // namespace kelm::cli
