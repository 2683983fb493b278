// SPDX-License-Identifier: MIT
#include "interchange/ical/mapping.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "interchange/ical/fields.h"
#include "interchange/ical/text.h"
#include "interchange/import_report.h"
#include "model/accountant/perpetuals.h"

namespace kelm::interchange {

namespace {

using accountant::Record;
using accountant::Recurrence;
using calendar::PackedDate;

// Turns a null C string into an empty one, because building a std::string from null is undefined
// and an absent property, name or parameter reaches these functions as null.
std::string text_of(const char* s) { return s ? std::string(s) : std::string(); }

// --- limits before the parser ----------------------------------------------------------

std::string upper(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: a byte above 127 may be a negative char, and toupper is
    // undefined for negative values other than EOF.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Walks the content lines once: the longest unfolded line, the nesting and
// the number of components, so that the parser never sees a text that would
// make it recurse deeply or take long.
void check_shape(std::string_view text) {
    std::size_t line_length = 0;
    int depth = 0, components = 0;
    bool saw_calendar = false, calendar_closed = false;
    for_each_line(text, [&](std::string_view line) {
        const bool continues = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        // A folded line is measured as a whole: a line of 75 characters followed by a continuation
        // of 40 counts as 115. Any line that does not start with a space or tab starts the count
        // again.
        line_length = continues ? line_length + line.size() : line.size();
        if (line_length > kLongestLine)
            throw ImportFailed("a content line is longer than " + std::to_string(kLongestLine >> 20) +
                               " MB; nothing was imported");
        // Only the first physical line of an unfolded line can open or close a component, so
        // continuations stop here. The length bounds keep the upper-casing copy below to short
        // lines.
        if (continues || line.size() < 6 || line.size() >= 80) return;
        const std::string head = upper(line);
        if (head.starts_with("BEGIN:")) {
            // The depth is raised before the comparison, so a nesting of exactly kDeepestNesting
            // levels still passes. Throwing from inside the walk ends it at the first breach.
            if (++depth > kDeepestNesting)
                throw ImportFailed("components nest deeper than " + std::to_string(kDeepestNesting) +
                                   " levels; nothing was imported");
            // Unlike the depth, this count is not lowered by an END, so it limits the total number
            // of components and not just those open at one time.
            if (++components > kMostComponents)
                throw ImportFailed("the file holds more than " + std::to_string(kMostComponents) +
                                   " components; nothing was imported");
            if (head == "BEGIN:VCALENDAR") saw_calendar = true;
        } else if (head.starts_with("END:")) {
            // An END with nothing open is ignored. Letting the depth go below zero would hide
            // later BEGIN lines from the nesting limit.
            if (depth > 0) --depth;
            if (head == "END:VCALENDAR" && depth == 0) calendar_closed = true;
        }
    });
    if (!saw_calendar) throw ImportFailed("the file is not iCalendar (no BEGIN:VCALENDAR); nothing was imported");
    // Both tests are needed. The flag stays set once one calendar has closed, so in a text with a
    // second calendar that is cut short it is the depth that shows the missing END.
    if (!calendar_closed || depth != 0)
        throw ImportFailed("the file ends before END:VCALENDAR (cut short?); nothing was imported");
}

// --- time zones and local times -----------------------------------------------------------

// The zone names a common desktop client writes, as the zone database names them.
constexpr std::pair<std::string_view, std::string_view> kWindowsZones[] = {
    {"W. Europe Standard Time", "Europe/Berlin"},
    {"Romance Standard Time", "Europe/Paris"},
    {"Central Europe Standard Time", "Europe/Budapest"},
    {"Central European Standard Time", "Europe/Warsaw"},
    {"GMT Standard Time", "Europe/London"},
    {"Greenwich Standard Time", "Atlantic/Reykjavik"},
    {"E. Europe Standard Time", "Europe/Chisinau"},
    {"FLE Standard Time", "Europe/Kiev"},
    {"GTB Standard Time", "Europe/Bucharest"},
    {"Russian Standard Time", "Europe/Moscow"},
    {"Turkey Standard Time", "Europe/Istanbul"},
    {"Israel Standard Time", "Asia/Jerusalem"},
    {"Egypt Standard Time", "Africa/Cairo"},
    {"South Africa Standard Time", "Africa/Johannesburg"},
    {"Arabian Standard Time", "Asia/Dubai"},
    {"India Standard Time", "Asia/Kolkata"},
    {"China Standard Time", "Asia/Shanghai"},
    {"Singapore Standard Time", "Asia/Singapore"},
    {"Tokyo Standard Time", "Asia/Tokyo"},
    {"Korea Standard Time", "Asia/Seoul"},
    {"AUS Eastern Standard Time", "Australia/Sydney"},
    {"E. Australia Standard Time", "Australia/Brisbane"},
    {"Cen. Australia Standard Time", "Australia/Adelaide"},
    {"AUS Central Standard Time", "Australia/Darwin"},
    {"W. Australia Standard Time", "Australia/Perth"},
    {"New Zealand Standard Time", "Pacific/Auckland"},
    {"Eastern Standard Time", "America/New_York"},
    {"Central Standard Time", "America/Chicago"},
    {"Mountain Standard Time", "America/Denver"},
    {"US Mountain Standard Time", "America/Phoenix"},
    {"Pacific Standard Time", "America/Los_Angeles"},
    {"Alaskan Standard Time", "America/Anchorage"},
    {"Hawaiian Standard Time", "Pacific/Honolulu"},
    {"Atlantic Standard Time", "America/Halifax"},
    {"Canada Central Standard Time", "America/Regina"},
    {"SA Pacific Standard Time", "America/Bogota"},
    {"E. South America Standard Time", "America/Sao_Paulo"},
    {"Argentina Standard Time", "America/Argentina/Buenos_Aires"},
    {"UTC", "UTC"},
};

// A zone by the name a TZID gives: the calendar's own VTIMEZONE, else the
// zone database by that name, by a client's prefix before it
// ("/mozilla.org/.../Europe/Berlin") or by its Windows name.
icaltimezone* zone_named(icalcomponent* root, const std::string& name) {
    // The order of the lookups decides which definition wins: the calendar's own zone comes before
    // the names for UTC, the Windows table and the built-in database. A null result means unknown,
    // which wall_of records under the zone's name.
    if (name.empty()) return nullptr;
    if (icaltimezone* own = icalcomponent_get_timezone(root, name.c_str())) return own;
    // This returns libical's shared UTC zone, the same pointer local_of compares with to leave out
    // its search for gaps.
    if (name == "UTC" || name == "GMT" || name == "Z") return icaltimezone_get_utc_timezone();
    for (const auto& [windows, location] : kWindowsZones)
        if (windows == name) return icaltimezone_get_builtin_timezone(std::string(location).c_str());
    if (icaltimezone* known = icaltimezone_get_builtin_timezone(name.c_str())) return known;
    // Tries each tail that follows a slash, longest first. For "/a/b/Europe/Berlin" these are
    // "a/b/Europe/Berlin", "b/Europe/Berlin" and then "Europe/Berlin", which the database knows. A
    // slash at the very end leaves no tail and is passed over.
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        if (slash + 1 < name.size())
            if (icaltimezone* known = icaltimezone_get_builtin_timezone(name.c_str() + slash + 1)) return known;
    return nullptr;
}

// A date and time of day in local time, as the organiser keeps them.
struct Local {
    PackedDate date = 0;
    // Hours times 100 plus minutes, so 14:30 is 1430. It is 0 for an all-day value, which only
    // all_day tells apart from midnight.
    std::int16_t time = 0;
    bool all_day = false;
};

bool is_real_day(int year, int month, int day) {
    // The month is tested before month_length is called with it, so the order of these conditions
    // has to stay.
    return calendar::is_supported_year(year) && month >= 1 && month <= 12 && day >= 1 &&
           day <= calendar::month_length(year, month);
}

// The wall time of a property's value: DATE, floating, UTC or in a zone.
struct Wall {
    icaltimetype time = icaltime_null_time();
    icaltimezone* zone = nullptr;  // null: a date or a floating time
    std::string unknown_zone;      // a TZID no zone was found for
};

// Reads a DATE or DATE-TIME value with its TZID.
Wall wall_of(icalcomponent* root, icalproperty* p, icaltimetype t) {
    Wall w;
    w.time = t;
    // A date has no zone even if the property carries a TZID, so moving into local time can't
    // change its day.
    if (icaltime_is_null_time(t) || t.is_date) {
        w.time.zone = nullptr;
        return w;
    }
    // A value marked as UTC is settled before the TZID is looked at, so a TZID on such a value has
    // no effect.
    if (icaltime_is_utc(t)) {
        w.zone = icaltimezone_get_utc_timezone();
    } else if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
        const std::string name = text_of(icalparameter_get_tzid(tzid));
        w.zone = zone_named(root, name);
        // With the name recorded and the zone left null, local_of reads the time as a floating
        // one, and ItemMapper::local can tell the user about it.
        if (!w.zone) w.unknown_zone = name;
    }
    // The zone inside the libical value and the one beside it are kept equal, so code may use
    // either.
    w.time.zone = w.zone;
    return w;
}

// Leaves out seconds and zones on purpose: local_of uses it to see whether a time survives the way
// to a time_t and back within a single zone.
bool same_wall(const icaltimetype& a, const icaltimetype& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute;
}

// A wall time in a zone as local time. A time inside a gap of the zone (the
// hour skipped when clocks go forward) becomes the first valid time after it.
std::optional<Local> local_of(const Wall& w) {
    icaltimetype t = w.time;
    // A value that could not be read arrives here as a null time, so callers need just one test
    // for both malformed and unsupported dates.
    if (icaltime_is_null_time(t)) return std::nullopt;
    if (t.is_date || !w.zone) {
        // Dates and floating times are taken as they stand. The hour and minute are checked only
        // for a value that has a time.
        if (!is_real_day(t.year, t.month, t.day) || (!t.is_date && (t.hour > 23 || t.minute > 59))) return std::nullopt;
        return Local{calendar::pack_date(t.year, t.month, t.day),
                     static_cast<std::int16_t>(t.is_date ? 0 : t.hour * 100 + t.minute), t.is_date != 0};
    }
    // One year of margin is allowed on each side, because the move into local time can cross New
    // Year: 23:30 on 31 December before the first year may be 1 January of it here. The check
    // after localtime_r decides on the final date.
    if (t.year < calendar::kFirstYear - 1 || t.year > calendar::kLastYear + 1 || t.hour > 23 || t.minute > 59)
        return std::nullopt;
    t.second = 0;
    // The plain conversion serves UTC, which has no gaps, and is the fallback if no probe below
    // matches.
    std::time_t seconds = icaltime_as_timet_with_zone(t, w.zone);
    if (w.zone != icaltimezone_get_utc_timezone()) {
        icaltimetype probe = t;
        // A time exists in the zone if converting it to a time_t and back gives the same wall
        // time, which is normally so at the first try. If clocks jump from 02:00 to 03:00, 02:30
        // does not come back unchanged, and the probe moves on minute by minute until 03:00 does.
        // The search covers gaps of up to three hours.
        for (int minutes = 0; minutes <= 180; ++minutes) {
            const std::time_t s = icaltime_as_timet_with_zone(probe, w.zone);
            if (same_wall(icaltime_from_timet_with_zone(s, 0, w.zone), probe)) {
                seconds = s;
                break;
            }
            icaltime_adjust(&probe, 0, 0, 1, 0);
        }
    }
    // Local time means the time zone of the running process, which localtime_r applies. Its years
    // count from 1900 and its months from 0, hence the corrections below.
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return std::nullopt;
    if (!is_real_day(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) return std::nullopt;
    return Local{calendar::pack_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                 static_cast<std::int16_t>(local.tm_hour * 100 + local.tm_min), false};
}

// Strips the time of day and the zone, so that two results differ by whole days and dividing by
// 86400 is exact.
icaltimetype wall_date(const icaltimetype& t) {
    icaltimetype d = icaltime_null_date();
    d.year = t.year, d.month = t.month, d.day = t.day;
    return d;
}

// Days from one date to another.
int days_between(PackedDate from, PackedDate to) {
    // Each date is counted as midnight UTC, where every day has 86400 seconds. Counting in local
    // time would lose or gain an hour across a clock change and could give the wrong number of
    // days.
    auto day_number = [](PackedDate d) {
        icaltimetype t = icaltime_null_date();
        t.year = calendar::year_of(d), t.month = calendar::month_of(d), t.day = calendar::day_of(d);
        return static_cast<int>(icaltime_as_timet(t) / 86400);
    };
    return day_number(to) - day_number(from);
}

// Carries over the ends of months and years: 30 January plus 3 is 2 February in a common year. The
// result is 0 once the date leaves the supported years, and add_occurrence stops at that value.
PackedDate add_days(PackedDate d, int days) {
    icaltimetype t = icaltime_null_date();
    t.year = calendar::year_of(d), t.month = calendar::month_of(d), t.day = calendar::day_of(d);
    icaltime_adjust(&t, days, 0, 0, 0);
    if (!is_real_day(t.year, t.month, t.day)) return 0;
    return calendar::pack_date(t.year, t.month, t.day);
}

// --- the fields of a record --------------------------------------------------------------

std::vector<std::string> x_properties(icalcomponent* c, std::string_view name) {
    // The values keep the order of the file, and the name has to match exactly, including its
    // case.
    std::vector<std::string> values;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY))
        if (text_of(icalproperty_get_x_name(p)) == name) values.push_back(text_of(icalproperty_get_x(p)));
    return values;
}

// Gives the first value, or an empty string. Callers therefore treat a property with an empty
// value just like a missing one.
std::string x_property(icalcomponent* c, std::string_view name) {
    const auto values = x_properties(c, name);
    return values.empty() ? std::string() : values.front();
}

// Kelm's list properties: values split at commas, escaped or not.
std::vector<std::string> x_list(icalcomponent* c, std::string_view name) {
    std::vector<std::string> items;
    for (const std::string& value : x_properties(c, name)) {
        std::string item;
        // The index runs one past the last character so that the end of the value closes the last
        // item as a comma would. Backslashes are dropped but the comma after one still splits:
        // "a\,b" gives "a" and "b", and "a,,b" gives the same two.
        for (std::size_t i = 0; i <= value.size(); ++i) {
            if (i == value.size() || value[i] == ',') {
                if (!item.empty()) items.push_back(item);
                item.clear();
            } else if (value[i] != '\\') {
                item += value[i];
            }
        }
    }
    return items;
}

bool has_property(icalcomponent* c, icalproperty_kind kind) { return icalcomponent_get_first_property(c, kind); }

// The name an item goes by in the import's results: its kind, its summary in quotes and its date,
// with DUE standing in where there is no DTSTART. It works on components that are skipped too, so
// each part but the kind may be missing.
std::string label_of(icalcomponent* c) {
    std::string label = text_of(icalcomponent_kind_to_string(icalcomponent_isa(c)));
    if (const char* summary = icalcomponent_get_summary(c)) label += std::string(" \"") + summary + "\"";
    icalproperty* date = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!date) date = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY);
    if (date) label += std::string(" ") + text_of(icalproperty_get_value_as_string(date));
    return label;
}

// The fields every record of an item shares: text, flags, amount, status.
struct Fields {
    Record record;
    int replaced = 0;
    bool cut = false;
    // Kept beside the record, not in it, because the caller decides what it means: a cancelled
    // master is skipped, while a cancelled override of a perpetual item becomes a withdrawn
    // marker.
    bool cancelled = false;
};

Fields fields_of(icalcomponent* c) {
    Fields f;
    Record& r = f.record;
    const bool event = icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT;
    if (event) r.flags |= accountant::kAppointment;
    const Cp437Text text = one_line_cp437_of_utf8(text_of(icalcomponent_get_summary(c)));
    f.replaced = text.replaced;
    // Judged on the converted text, where a character takes one byte, so the limit is 27
    // characters and not 27 bytes of UTF-8.
    f.cut = text.text.size() > 27;
    r.set_text(text.text);
    // Each property's list is wrapped in commas so that only a whole category matches: "Travel"
    // and "Business" give ",TRAVEL,,BUSINESS,", which contains ",BUSINESS,", while "Businesses"
    // would not match.
    std::string categories;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_CATEGORIES_PROPERTY))
        categories += "," + upper(text_of(icalproperty_get_categories(p))) + ",";
    const std::string kind = x_property(c, kKindProperty);
    const std::string taxable = x_property(c, kTaxableProperty);
    // Kelm's own property decides alone when it is present, even against the categories. Those
    // count only for items without it, such as ones written by other programs.
    if (kind.empty() ? categories.find(",BUSINESS,") != std::string::npos : kind == "BUSINESS")
        r.flags |= accountant::kBusiness;
    if (taxable.empty() ? categories.find(",TAXABLE,") != std::string::npos : taxable == "YES")
        r.flags |= accountant::kTaxable;
    // An amount that can't be read becomes the default one and does not reject the item. The start
    // date below is treated likewise and becomes 0.
    if (const std::string amount = x_property(c, kAmountProperty); !amount.empty())
        r.amount = amount_of_text(amount).value_or(calendar::Amount{});
    if (const std::string start = x_property(c, kStartProperty); !start.empty())
        r.start = date_of_text(start).value_or(0);
    // Kelm's own status outranks the iCalendar one, so an item that carries it is not treated as
    // cancelled. A perpetual status is not taken from here: map_perpetual sets it once the rule
    // has been accepted.
    const auto kelm_status = status_of_name(x_property(c, kStatusProperty));
    if (kelm_status && *kelm_status != accountant::kPerpetual)
        r.status = *kelm_status;
    else if (icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED)
        f.cancelled = true;
    else if (!event && icalcomponent_get_status(c) == ICAL_STATUS_COMPLETED)
        r.status = accountant::kCompleted;
    return f;
}

// Kelm's own time where DTSTART could not hold it (2400, or a damaged one).
std::optional<std::int16_t> kelm_time(icalcomponent* c) {
    const std::string time = x_property(c, kTimeProperty);
    if (time.empty()) return std::nullopt;
    // Text that is not a number reads as 0, and the clamp keeps the value within 16 bits: "2400"
    // stays 2400 and "12000" becomes 9999.
    return static_cast<std::int16_t>(std::clamp(std::atoi(time.c_str()), 0, 9999));
}

// Markers carried whole in Kelm's own property.
std::vector<Record> hidden_markers(icalcomponent* c) {
    std::vector<Record> out;
    // An entry that does not decode to a record is dropped, and the others are still kept.
    for (const std::string& hex : x_list(c, kHiddenProperty))
        if (const auto r = record_of_hex(hex)) out.push_back(*r);
    return out;
}

// --- the dates of an item ------------------------------------------------------------------

// The property an item is dated by: DTSTART, or for a to-do DUE first.
icalproperty* date_property(icalcomponent* c) {
    if (icalcomponent_isa(c) == ICAL_VTODO_COMPONENT)
        if (icalproperty* due = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY)) return due;
    return icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
}

// How many days an event covers: one, or every day up to its end for an
// all-day event over several days and a timed one of a day or longer.
int days_covered(icalcomponent* c, const icaltimetype& start) {
    if (icalcomponent_isa(c) != ICAL_VEVENT_COMPONENT) return 1;
    int seconds = 0;
    if (icalproperty* end = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
        icaltimetype e = icalproperty_get_dtend(end);
        // An end that can't be read, or a date paired with a date and time, gives no usable
        // length, so the item counts as one day.
        if (icaltime_is_null_time(e) || start.is_date != e.is_date) return 1;
        icaltimetype s = start;
        // With both zones cleared this is a difference of wall times, so a clock change between
        // start and end adds or removes no hour.
        s.zone = e.zone = nullptr;
        // An end before the start becomes 0, and a huge length is capped while still 64 bits wide,
        // because narrowing it to int first could overflow.
        seconds = static_cast<int>(std::clamp<long long>(
            static_cast<long long>(icaltime_as_timet(e)) - static_cast<long long>(icaltime_as_timet(s)), 0,
            86400LL * (kLongestItemDays + 1)));
    } else if (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype duration = icalproperty_get_duration(d);
        if (icaldurationtype_is_bad_duration(duration) || duration.is_neg) return 1;
        seconds =
            static_cast<int>(std::min<long long>(icaldurationtype_as_int(duration), 86400LL * (kLongestItemDays + 1)));
    }
    // The end date of an all-day event is not part of it, so three days are 259200 seconds and
    // (259200 + 86399) / 86400 = 3. An end equal to the start gives 0, which is raised to one day.
    if (start.is_date) return std::max(1, (seconds + 86399) / 86400);
    // A timed event shorter than 24 hours stays on its first day even across midnight: 22:00 to
    // 02:00 is one record, not two.
    if (seconds < 86400) return 1;
    icaltimetype end = start;
    end.zone = nullptr;
    // The last second covered is what counts, so an event ending at midnight does not take in the
    // day that starts then. From Monday 00:00, 24 hours end at 23:59:59 and cover one day; from
    // Monday 10:00 they end on Tuesday and cover two.
    icaltime_adjust(&end, 0, 0, 0, seconds - 1);
    icaltimetype s = start;
    s.zone = nullptr;
    return static_cast<int>((icaltime_as_timet(wall_date(end)) - icaltime_as_timet(wall_date(s))) / 86400) + 1;
}

// The records of one occurrence: the first day at its time, the further days
// of a multi-day item without one.
void add_occurrence(std::vector<Record>& out, const Record& fields, const Local& at, int days,
                    std::optional<std::int16_t> own_time) {
    for (int d = 0; d < days; ++d) {
        Record r = fields;
        r.date = add_days(at.date, d);
        // A long item that runs past the last supported year keeps the days that still fit.
        if (r.date == 0) break;
        r.time = d == 0 ? at.time : 0;
        // Kelm's own time takes the place of the converted one on the first day only; the further
        // days stay at 0.
        if (d == 0 && own_time) {
            r.time = *own_time;
            if (*own_time == 2400 && at.time == 2359) r.time = 2400;
        }
        out.push_back(r);
    }
}

// libical ends each of these arrays with this value, so finding it in the first slot means that
// the rule does not have that part.
bool is_empty(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }

std::vector<int> list_of(const short* list, int size) {
    std::vector<int> values;
    for (int i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) values.push_back(list[i]);
    return values;
}

std::string rule_text(const icalrecurrencetype& rule) {
    // The variant ending in _r hands over a buffer the caller has to free, so the text is copied
    // before it is released.
    char* text = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype*>(&rule));
    std::string out = text_of(text);
    std::free(text);
    return out;
}

// The recurrence codes of an unbounded rule that is one or more of the
// organiser's five kinds, with its weekdays and days moved by `shift` days
// (the change of date from the item's zone to local time); else the reason.
std::variant<std::vector<std::uint16_t>, std::string> codes_of_rule(const icalrecurrencetype& rule,
                                                                    const icaltimetype& first, int shift) {
    const std::string unfit = "its rule " + rule_text(rule) +
                              " repeats without end, and Kelm repeats only every day, every week on its weekdays, "
                              "every month or quarter on a day of the month, or every year on a date";
    // Tested ahead of the general check so that the user gets this more exact reason.
    if (!is_empty(rule.by_set_pos)) return "its rule " + rule_text(rule) + " picks dates by position (BYSETPOS)";
    const bool plain = is_empty(rule.by_second) && is_empty(rule.by_minute) && is_empty(rule.by_hour) &&
                       is_empty(rule.by_year_day) && is_empty(rule.by_week_no) && rule.rscale == nullptr;
    if (!plain) return unfit;
    std::vector<int> days = list_of(rule.by_day, ICAL_BY_DAY_SIZE);
    std::vector<int> month_days = list_of(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    std::vector<int> months = list_of(rule.by_month, ICAL_BY_MONTH_SIZE);
    std::vector<std::uint16_t> codes;
    const std::string moved = "its day moves out of the month when its time is moved into local time";
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        // A daily rule with any filter is not daily in the book's sense: weekdays only, for
        // instance, would be kept on weekends too.
        if (rule.interval != 1 || !days.empty() || !month_days.empty() || !months.empty()) return unfit;
        codes.push_back(accountant::recurrence_code(Recurrence::kDaily, 0));
        return codes;
    case ICAL_WEEKLY_RECURRENCE: {
        if (rule.interval != 1 || !month_days.empty() || !months.empty()) return unfit;
        // Without BYDAY a weekly rule repeats on the weekday of its first occurrence, which is why
        // the caller passes that date.
        if (days.empty())
            days.push_back(icaltime_day_of_week(first));
        else
            for (int& d : days) {
                // A position such as the 2 in 2MO has no counterpart in a plain weekly code.
                if (icalrecurrencetype_day_position(static_cast<short>(d)) != 0) return unfit;
                d = static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(d)));
            }
        std::set<int> seen;
        for (int d : days) {
            // Weekdays run from 1 for Sunday to 7 for Saturday. The added 7 is needed because %
            // keeps the sign in C++: Sunday moved back a day gives -1 % 7 = -1, then 6, and
            // finally 7 for Saturday.
            const int weekday = ((d - 1 + shift) % 7 + 7) % 7 + 1;
            // The set drops repeated weekdays, so BYDAY=MO,MO gives one perpetual item and not
            // two.
            if (seen.insert(weekday).second) codes.push_back(accountant::recurrence_code(Recurrence::kWeekly, weekday));
        }
        return codes;
    }
    case ICAL_MONTHLY_RECURRENCE: {
        if ((rule.interval != 1 && rule.interval != 3) || !days.empty() || !months.empty()) return unfit;
        if (month_days.empty()) month_days.push_back(first.day);
        for (int d : month_days) {
            // Days counted from the end of the month, which iCalendar writes as negative numbers,
            // are refused here along with other values out of range.
            if (d < 1 || d > 31) return unfit;
            const int day = d + shift;
            // A fixed day of the month can't express a date that crosses into the next or previous
            // month. The 1st moved back gives 0, and the 28th moved forward would be 1 March in a
            // common year but the 29th in longer months.
            if (day < 1 || day > 31 || (shift > 0 && d >= 28)) return moved;
            // A quarterly code also holds the month's place in its quarter, 31 numbers to a month.
            // A first date of 10 May gives (5 - 1) % 3 * 31 + 10 = 41.
            if (rule.interval == 1)
                codes.push_back(accountant::recurrence_code(Recurrence::kMonthly, day));
            else
                codes.push_back(accountant::recurrence_code(Recurrence::kQuarterly, (first.month - 1) % 3 * 31 + day));
        }
        return codes;
    }
    case ICAL_YEARLY_RECURRENCE: {
        if (rule.interval != 1 || !days.empty()) return unfit;
        if (months.empty()) months.push_back(first.month);
        if (month_days.empty()) month_days.push_back(first.day);
        for (int m : months)
            for (int d : month_days) {
                // The year 2000 is a leap year, so 29 February passes as a yearly date while 30
                // February does not.
                if (m < 1 || m > 12 || d < 1 || d > calendar::month_length(2000, m)) return unfit;
                // Going through a real date lets the shift cross month and year ends: 31 December
                // plus 1 becomes 1 January. Only the month and day of the result are used.
                const PackedDate moved_date = add_days(calendar::pack_date(2000, m, d), shift);
                codes.push_back(accountant::annual_code(calendar::month_of(moved_date), calendar::day_of(moved_date)));
            }
        return codes;
    }
    default: return unfit;
    }
}

// Works on a perpetual record, whose date field holds a recurrence code and not a day. The code is
// expanded for the month of the given date and searched for its day. A start of 0 sets no lower
// bound.
bool falls_on(const Record& p, PackedDate d) {
    if (p.start > d) return false;
    const auto days = accountant::occurrence_days(p.date, calendar::year_of(d), calendar::month_of(d));
    return std::find(days.begin(), days.end(), calendar::day_of(d)) != days.end();
}

// --- how far a series is followed ---------------------------------------------------------

// The recurrence iterator steps through every day a rule's period spans that
// its filters may reject, so each series is followed only so far and every
// file only for a number of steps that grows with its size.
constexpr int kFurthestDays = 4000;  // about eleven years of days
constexpr long kBaseSteps = 40000;   // what any file may take, however small

// Tells whether the cost of following a rule is reckoned in days or, for the sparser rules, in
// months. horizon_of also applies its limit of kFurthestDays only to the former.
bool steps_by_day(const icalrecurrencetype& rule) {
    if (rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE) return true;
    return !is_empty(rule.by_day) || !is_empty(rule.by_year_day) || !is_empty(rule.by_week_no) ||
           !is_empty(rule.by_set_pos);
}

// Whether every period of the rule yields an occurrence, so that COUNT bounds its span.
bool yields_every_period(const icalrecurrencetype& rule) {
    const bool no_filter = is_empty(rule.by_month) && is_empty(rule.by_year_day) && is_empty(rule.by_week_no) &&
                           is_empty(rule.by_set_pos) && is_empty(rule.by_hour) && is_empty(rule.by_minute) &&
                           is_empty(rule.by_second);
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE: return no_filter && is_empty(rule.by_day) && is_empty(rule.by_month_day);
    case ICAL_WEEKLY_RECURRENCE: return no_filter && is_empty(rule.by_month_day);
    case ICAL_MONTHLY_RECURRENCE:
        // Every month has the days 1 to 28. A rule on the 31st or on a day counted from the end
        // makes this false, and COUNT is then not used to shorten the span.
        return no_filter && is_empty(rule.by_day) &&
               std::all_of(rule.by_month_day, rule.by_month_day + ICAL_BY_MONTHDAY_SIZE,
                           [](short d) { return d == ICAL_RECURRENCE_ARRAY_MAX || (d >= 1 && d <= 28); });
    // Other frequencies give no bound, which costs budget but loses no dates, since the span then
    // runs to UNTIL or the last supported year.
    default: return false;
    }
}

// The longest a period can be, so that the span worked out from COUNT is not too short.
int days_per_period(icalrecurrencetype_frequency freq) {
    switch (freq) {
    case ICAL_DAILY_RECURRENCE: return 1;
    case ICAL_WEEKLY_RECURRENCE: return 7;
    case ICAL_MONTHLY_RECURRENCE: return 31;
    default: return 366;
    }
}

// Where the iteration of a series stops and the steps it may take.
struct Horizon {
    icaltimetype until;  // the rule's end, or an earlier one of ours
    // Set only when the limit of kFurthestDays cut the series, which lets map_bounded tell a
    // finished series from one that was stopped.
    bool ours = false;   // the series may go on past it
    long steps = 0;
};

Horizon horizon_of(const icalrecurrencetype& rule, const icaltimetype& start) {
    icaltimetype end = icaltime_null_date();
    end.year = calendar::kLastYear, end.month = 12, end.day = 31;
    // The span ends at UNTIL or at the last day of the last supported year, whichever is earlier.
    if (!icaltime_is_null_time(rule.until) && icaltime_compare_date_only(rule.until, end) < 0) end = rule.until;
    icaltimetype first = wall_date(start);
    long span = std::max<long>(0, (icaltime_as_timet(wall_date(end)) - icaltime_as_timet(first)) / 86400);
    // COUNT can shorten the span: ten occurrences every second week need at most 10 * 2 * 7 = 140
    // days. An interval below 1 is counted as 1 so that the span does not collapse to zero.
    if (rule.count > 0 && yields_every_period(rule))
        span = std::min<long>(
            span, static_cast<long>(rule.count) * std::max<short>(rule.interval, 1) * days_per_period(rule.freq));
    Horizon h;
    h.until = rule.until;
    if (steps_by_day(rule) && span > kFurthestDays) {
        icaltimetype cut = first;
        icaltime_adjust(&cut, kFurthestDays, 0, 0, 0);
        // The cut is placed at the end of its day so that an occurrence at any time on that day is
        // still found.
        cut.is_date = 0, cut.hour = 23, cut.minute = 59, cut.second = 59, cut.zone = nullptr;
        h.until = cut;
        h.ours = true;
        span = kFurthestDays;
    }
    // Rules reckoned by day cost one step a day; others cost one for each 28 days, the shortest
    // month. Ten years of a monthly rule are 3650 / 28 + 1 = 131 steps.
    h.steps = steps_by_day(rule) ? span + 1 : span / 28 + 1;
    return h;
}

// --- one item ----------------------------------------------------------------------------

class ItemMapper {
public:
    // Turns one item and the overrides of its series into a MappedItem. The components are
    // borrowed from the parsed calendar, which has to outlive the mapper, and the budget is the
    // caller's own counter, so what one series uses is gone for the ones after it.
    ItemMapper(icalcomponent* root, icalcomponent* master, std::vector<icalcomponent*> overrides, long& budget)
        : m_root(root), m_master(master), m_overrides(std::move(overrides)), m_budget(budget) {
        // Set before any mapping, so that an item which ends up skipped can still be named to the
        // user.
        m_item.label = label_of(master);
        m_item.uid = text_of(icalcomponent_get_uid(master));
    }

    // To be called once, as the result is moved out. A reason to skip may turn up after records
    // were already added, so these are cleared here: an item is kept with its records or skipped
    // without any. Its notes stay either way.
    MappedItem map() {
        map_master();
        if (!m_item.skipped.empty()) {
            m_item.records.clear(), m_item.markers.clear(), m_item.perpetuals.clear();
            m_item.cut = m_item.replaced = 0;
        }
        return std::move(m_item);
    }

private:
    void skip(std::string reason) {
        // The first reason is kept, since later ones may just follow from it. The function only
        // records it; callers have to return themselves, which the "return skip(...)" form does.
        if (m_item.skipped.empty()) m_item.skipped = std::move(reason);
    }
    void note(const std::string& text) { m_item.notes.push_back(text); }

    void count_text(const Fields& f) {
        m_item.replaced += f.replaced;
        m_item.cut += f.cut ? 1 : 0;
    }

    std::optional<Local> local(const Wall& w) {
        // The insert succeeds once for each name, so a series with hundreds of times in one
        // unknown zone gets a single note.
        if (!w.unknown_zone.empty() && m_unknown_zones.insert(w.unknown_zone).second)
            note("its time zone \"" + w.unknown_zone + "\" is unknown: its times are read as local times");
        return local_of(w);
    }

    Wall wall(icalproperty* p, icaltimetype t) { return wall_of(m_root, p, t); }

    void map_master() {
        icalcomponent* c = m_master;
        icalproperty* date = date_property(c);
        if (!date) return skip("it has no date");
        // A property without a value is read as a null time, which leads to the message for
        // malformed dates below.
        m_start = wall(date, icalproperty_get_value(date) ? icalvalue_get_datetime(icalproperty_get_value(date))
                                                          : icaltime_null_time());
        const auto first = local(m_start);
        icalproperty* rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        // A birthday first kept in 1970 still repeats: its dates from 1983 on are kept.
        const bool before_the_book = !first && m_start.time.year > 0 && m_start.time.year < calendar::kFirstYear;
        // Past this line a missing first date implies that there is a rule. map_dated relies on
        // this, because it is called only without a rule and dereferences the date.
        if (!first && !(before_the_book && rule)) return skip("its date is malformed or outside 1983..2099");
        m_fields = fields_of(c);
        if (const auto own = kelm_time(c)) m_own_time = own;
        m_days = days_covered(c, m_start.time);
        if (m_fields.cancelled) return skip("it is cancelled");
        count_text(m_fields);
        for (const Record& marker : hidden_markers(c)) m_item.markers.push_back(marker);

        if (rule && icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) return skip("it has more than one rule");
        if (has_property(c, ICAL_EXRULE_PROPERTY)) return skip("it has an exception rule (EXRULE)");
        if (!rule) return map_dated(*first);
        const icalrecurrencetype r = icalproperty_get_rrule(rule);
        if (r.freq == ICAL_NO_RECURRENCE) return skip("its rule cannot be read");
        if (r.freq == ICAL_SECONDLY_RECURRENCE || r.freq == ICAL_MINUTELY_RECURRENCE ||
            r.freq == ICAL_HOURLY_RECURRENCE)
            return skip("its rule " + rule_text(r) + " repeats within a day");
        // COUNT or UNTIL makes the series finite, so it can be written out as dated items. Only
        // rules with neither go on to become perpetual.
        if (r.count != 0 || !icaltime_is_null_time(r.until)) return map_bounded(r);
        // Every third month is the one longer interval accepted, because the book has a quarterly
        // kind. Every second week, for example, ends here.
        if (r.interval != 1 && !(r.freq == ICAL_MONTHLY_RECURRENCE && r.interval == 3))
            return skip("its rule " + rule_text(r) + " repeats without end at an interval the book has no kind for");
        map_perpetual(r, first);
    }

    // An item without a rule: its date, its extra dates and its days.
    void map_dated(const Local& first) {
        std::vector<Local> dates{first};
        if (!extra_dates(dates)) return;
        for (const Local& at : dates) add_occurrence(m_item.records, m_fields.record, at, m_days, m_own_time);
        for (icalcomponent* o : m_overrides) map_lone_override(o);
    }

    // The RDATE values, each as a local date and time.
    bool extra_dates(std::vector<Local>& dates) {
        for (icalproperty* p = icalcomponent_get_first_property(m_master, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(m_master, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            // An extra date may be given as a period, in which case its start is used. The length
            // of the period is not read: the records get the length the caller applies.
            const icaltimetype t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            const auto at = local(wall(p, t));
            if (!at) {
                skip("one of its extra dates (RDATE) is malformed or outside 1983..2099");
                return false;
            }
            // A timed extra date in an all-day series is reduced to its day, so that all its
            // records stay without a time.
            if (!at->all_day && m_start.time.is_date) {
                dates.push_back({at->date, 0, true});
                continue;
            }
            dates.push_back(*at);
        }
        // The vector may already hold the series' own dates, so the limit applies to both
        // together.
        if (dates.size() > static_cast<std::size_t>(kMostOccurrences)) {
            skip("it has more than " + std::to_string(kMostOccurrences) + " dates");
            return false;
        }
        return true;
    }

    // The dates an override or EXDATE stands for, as wall dates and times of
    // the series (compared without their zones).
    static std::pair<int, int> key_of(const icaltimetype& t) {
        // 17 May 2010 at 14:30 becomes {20100517, 1430}, and the date alone {20100517, -1}. The -1
        // can't clash with midnight, which is 0.
        return {t.year * 10000 + t.month * 100 + t.day, t.is_date ? -1 : t.hour * 100 + t.minute};
    }

    icaltimetype series_time(icalproperty* p, icaltimetype t) {
        // A RECURRENCE-ID or EXDATE in another zone than the series: in the series' zone.
        const Wall w = wall(p, t);
        // The sets in map_bounded compare bare wall times, so 15:00 in Berlin has to become 09:00
        // before it can match a series kept in New York. Values without a zone on either side are
        // left as they are.
        if (!t.is_date && w.zone && m_start.zone && w.zone != m_start.zone) {
            const std::time_t s = icaltime_as_timet_with_zone(w.time, w.zone);
            return icaltime_from_timet_with_zone(s, 0, m_start.zone);
        }
        return t;
    }

    // A series that ends: every occurrence an ordinary item, the cancelled
    // ones and the EXDATEs left out, the overrides in their place.
    void map_bounded(const icalrecurrencetype& rule) {
        std::set<std::pair<int, int>> excluded_dates, excluded_times;  // by date alone, and by date and time
        // Takes out EXDATEs and overridden occurrences alike. The overrides come back with their
        // own dates at the end, through map_lone_override.
        auto exclude = [&](const icaltimetype& t) {
            const auto key = key_of(t);
            (key.second < 0 ? excluded_dates : excluded_times).insert(key);
        };
        for (icalproperty* p = icalcomponent_get_first_property(m_master, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(m_master, ICAL_EXDATE_PROPERTY))
            exclude(series_time(p, icalproperty_get_exdate(p)));
        for (icalcomponent* o : m_overrides) {
            icalproperty* rid = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
            exclude(series_time(rid, icalproperty_get_recurrenceid(rid)));
        }
        const Horizon horizon = horizon_of(rule, m_start.time);
        // The cost is taken before the iterator is created, so a series too long for the remaining
        // budget is refused without following it.
        if (!spend(horizon.steps)) return;
        icalrecurrencetype capped = rule;
        capped.until = horizon.until;
        std::vector<Local> dates;
        icalrecur_iterator* it = icalrecur_iterator_new(capped, m_start.time);
        if (!it) return skip("its rule " + rule_text(rule) + " cannot be followed");
        int count = 0, early = 0;
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
            if (t.year > calendar::kLastYear + 1) break;
            // Counts every occurrence the rule yields, including early and excluded ones, because
            // the total is compared with the rule's COUNT after the loop.
            if (++count > kMostOccurrences) break;
            if (t.year < calendar::kFirstYear) {
                ++early;
                continue;
            }
            const auto key = key_of(t);
            // An exclusion by date alone removes whatever falls on that day; one with a time
            // removes only the occurrence at that time.
            if (excluded_times.contains(key) || excluded_dates.contains({key.first, -1})) continue;
            // Copying the start keeps its zone, or the name of its unknown zone, so each
            // occurrence is converted exactly as the first one was.
            Wall w = m_start;
            w.time = t;
            w.time.zone = m_start.zone;
            const auto at = local(w);
            if (!at) {
                // The iterator has no owner that frees it, so each way out of the loop has to do
                // so.
                icalrecur_iterator_free(it);
                return skip("an occurrence of its series falls outside 1983..2099");
            }
            dates.push_back(*at);
        }
        icalrecur_iterator_free(it);
        if (count > kMostOccurrences)
            return skip("its series has more than " + std::to_string(kMostOccurrences) + " occurrences");
        // A series that our own limit cut is refused rather than kept in part, unless it had
        // already yielded all the occurrences its COUNT promises.
        if (horizon.ours && (rule.count == 0 || count < rule.count))
            return skip("its series runs on for more than " + std::to_string(kFurthestDays / 365) +
                        " years of days that an import follows");
        if (!extra_dates(dates)) return;
        // Writing the records costs budget too: 100 dates of a three-day item take another 300
        // steps.
        if (!spend(static_cast<long>(dates.size()) * m_days)) return;
        if (early > 0) {
            note(std::to_string(early) + " of its dates fall before 1983 and are left out");
            m_item.left_out += early;
        }
        for (const Local& at : dates) add_occurrence(m_item.records, m_fields.record, at, m_days, m_own_time);
        for (icalcomponent* o : m_overrides) map_lone_override(o);
        if (!dates.empty())
            note("its series (" + rule_text(rule) + ") is kept as " + std::to_string(dates.size()) + " dated items");
    }

    // An unbounded rule of the organiser's kinds: perpetual items, with the
    // EXDATEs and cancelled overrides as withdrawn markers, the changed ones
    // as their own items with replaced markers.
    void map_perpetual(const icalrecurrencetype& rule, const std::optional<Local>& first) {
        if (m_days > 1) return skip("it lasts several days and repeats without end");
        // A rule of none of the five kinds is skipped before it is followed at all.
        if (const auto shape = codes_of_rule(rule, m_start.time, 0); std::holds_alternative<std::string>(shape))
            return skip(std::get<std::string>(shape));
        // The first occurrence, within five years.
        icaltimetype from = m_start.time;
        // A series that began before the book is looked up from 1 January of its first year.
        if (from.year < calendar::kFirstYear) from.year = calendar::kFirstYear, from.month = 1, from.day = 1;
        icalrecurrencetype capped = rule;
        capped.until = wall_date(from);
        icaltime_adjust(&capped.until, 5 * 366, 0, 0, 0);
        // A flat price for finding one occurrence: 60 steps match the months of five years, and a
        // plain daily or weekly rule needs only a few.
        if (!spend(rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE ? 8 : 60)) return;
        icalrecur_iterator* it = icalrecur_iterator_new(capped, m_start.time);
        if (!it) return skip("its rule " + rule_text(rule) + " cannot be followed");
        // Jumps to the first supported year instead of stepping through the earlier ones. libical
        // allows this only for a rule without COUNT, which holds for each rule that gets here.
        if (m_start.time.year < calendar::kFirstYear) icalrecur_iterator_set_start(it, from);
        const icaltimetype t0 = icalrecur_iterator_next(it);
        icalrecur_iterator_free(it);
        if (icaltime_is_null_time(t0) || t0.year < calendar::kFirstYear)
            return skip("its rule " + rule_text(rule) + " has no occurrence within five years");
        // Dates over the year after it, to see that the local time stays.
        std::vector<icaltimetype> sample;
        // For a daily or weekly rule these are 53 dates a week apart, from 0 to 364 days after the
        // first, so that clock changes during the year show up.
        for (int k = 0; k < 53; ++k) {
            icaltimetype t = t0;
            // In the branch for longer periods a month past December is carried over: November
            // plus 3 is 14, which becomes February of the next year.
            if (rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE)
                icaltime_adjust(&t, 7 * k, 0, 0, 0);
            else if (k < 24 && (t.month += k) > 12)
                t.year += (t.month - 1) / 12, t.month = (t.month - 1) % 12 + 1;
            if (k >= 24 && rule.freq != ICAL_DAILY_RECURRENCE && rule.freq != ICAL_WEEKLY_RECURRENCE) break;
            // A day the month does not have, such as the 31st in April, is left out of the sample.
            if (t.day <= calendar::month_length(t.year, t.month)) sample.push_back(t);
        }
        Wall w0 = m_start;
        w0.time = t0;
        w0.time.zone = m_start.zone;
        const auto local_first = local(w0);
        if (!local_first) return skip("its first occurrence falls outside 1983..2099");
        const PackedDate wall_first = calendar::pack_date(t0.year, t0.month, t0.day);
        // The zone can put an occurrence on another local day. Sunday 23:30 in New York is Monday
        // in Berlin, so the shift is 1 and a weekly rule on Sundays is kept on Mondays. Dates and
        // floating times do not move.
        const int shift = m_start.zone ? days_between(wall_first, local_first->date) : 0;
        // The earlier call only tested the shape of the rule. This one uses the first real
        // occurrence and the shift, and may still fail where the shift carries a day out of its
        // month.
        auto codes = codes_of_rule(rule, t0, shift);
        if (const auto* reason = std::get_if<std::string>(&codes)) return skip(*reason);
        Record p = m_fields.record;
        p.status = accountant::kPerpetual;
        p.time = m_own_time ? *m_own_time : local_first->time;
        // Kelm's 2400 holds only while the converted time is still 23:59. Any other time there
        // takes its place.
        if (m_own_time && *m_own_time == 2400 && local_first->time != 2359) p.time = local_first->time;
        const std::string start = x_property(m_master, kStartProperty);
        // Kelm's own start comes first, with 0 if it can't be read. Otherwise it is the date of
        // DTSTART, or the first occurrence found when DTSTART lies before the supported years.
        p.start = start.empty() ? (first ? first->date : local_first->date) : date_of_text(start).value_or(0);
        // A perpetual record holds one code in its date field, so a rule on Mondays and Thursdays
        // gives two records that differ only there.
        for (std::uint16_t code : std::get<std::vector<std::uint16_t>>(codes)) {
            p.date = code;
            m_item.perpetuals.push_back(p);
        }
        check_sample(sample);
        std::vector<Local> extra;
        if (!extra_dates(extra)) return;
        for (const Local& at : extra) add_occurrence(m_item.records, m_fields.record, at, 1, std::nullopt);
        // Exceptions come after the perpetual items because their markers are copies of these,
        // found through perpetual_on.
        add_exdates();
        for (icalcomponent* o : m_overrides) map_override(o);
    }

    // The perpetual item that falls on a local date, if any.
    const Record* perpetual_on(PackedDate d) const {
        // The pointer leads into the vector of perpetual items, so it is valid only as long as
        // nothing is added there.
        for (const Record& p : m_item.perpetuals)
            if (falls_on(p, d)) return &p;
        return nullptr;
    }

    // Notes the occurrences whose local time is not the perpetual item's,
    // as where the two zones change to summer time on different days.
    void check_sample(const std::vector<icaltimetype>& sample) {
        // Without a zone nothing was converted, so day and time can't drift.
        if (!m_start.zone || m_item.perpetuals.empty()) return;
        int other = 0;
        for (const icaltimetype& t : sample) {
            Wall w = m_start;
            w.time = t;
            w.time.zone = m_start.zone;
            // Calls local_of directly, not the member local, since the unknown zone was already
            // dealt with for the first occurrence.
            const auto at = local_of(w);
            if (!at) continue;
            const Record* p = perpetual_on(at->date);
            // When Kelm's own time was given, a different converted time is not counted, but a
            // different day still is.
            if (!p || (p->time != at->time && !m_own_time)) ++other;
        }
        if (other > 0)
            note("on " + std::to_string(other) + " of its first " + std::to_string(sample.size()) +
                 " dates its local day or time is not the one kept (its zone and the local one change to summer "
                 "time on other days)");
    }

    // The local date and time of the occurrence an EXDATE or RECURRENCE-ID
    // names; a date alone stands for the series' time on that day.
    std::optional<Local> occurrence_of(icalproperty* p, const icaltimetype& t) {
        Wall w = wall(p, t);
        // For a series at 14:30, an EXDATE that names just a day is read as 14:30 of that day in
        // the series' zone. The move into local time then gives the same day as for the occurrence
        // itself.
        if (t.is_date && !m_start.time.is_date) {
            w.time = m_start.time;
            w.time.year = t.year, w.time.month = t.month, w.time.day = t.day;
            w.zone = m_start.zone, w.time.zone = m_start.zone;
        }
        return local_of(w);
    }

    void add_exdates() {
        std::set<PackedDate> replaced;
        // These dates mark the exceptions that stand for a changed occurrence and not a dropped
        // one; they decide between the two marker kinds below.
        for (const std::string& d : x_list(m_master, kReplacedProperty))
            if (const auto date = date_of_text(d)) replaced.insert(*date);
        for (icalproperty* p = icalcomponent_get_first_property(m_master, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(m_master, ICAL_EXDATE_PROPERTY)) {
            const auto at = occurrence_of(p, icalproperty_get_exdate(p));
            if (!at) continue;
            const Record* perpetual = perpetual_on(at->date);
            // An exception on a day where no perpetual item falls has nothing to act on and is
            // ignored.
            if (!perpetual) continue;
            // A marker is a copy of the perpetual record with a real day in place of the
            // recurrence code and a status that says what happened to that occurrence.
            Record marker = *perpetual;
            marker.date = at->date;
            marker.status = replaced.contains(at->date) ? accountant::kReplaced : accountant::kWithdrawn;
            m_item.markers.push_back(marker);
        }
    }

    // A changed or cancelled occurrence of a perpetual item.
    void map_override(icalcomponent* o) {
        icalproperty* rid = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
        const auto occurrence = occurrence_of(rid, icalproperty_get_recurrenceid(rid));
        const Record* perpetual = occurrence ? perpetual_on(occurrence->date) : nullptr;
        Fields f = fields_of(o);
        Record marker;
        // The marker is filled only when the occurrence belongs to a perpetual item. Each use of
        // it below comes after a test for that.
        if (perpetual) {
            marker = *perpetual;
            marker.date = occurrence->date;
        }
        if (f.cancelled) {
            // With no perpetual item on that day there is nothing to withdraw.
            if (!perpetual) return;
            marker.status = accountant::kWithdrawn;
            m_item.markers.push_back(marker);
            return;
        }
        // The changed occurrence becomes an item of its own even if no perpetual item falls on the
        // day it names; only the marker depends on that.
        const std::vector<Record> records = add_override_items(o, f);
        if (!perpetual || records.empty()) return;
        const bool kelm_replaced = x_property(o, kOccurrenceProperty) == "REPLACED";
        // No replaced marker is written when the override matches the occurrence it stands for or
        // carries a status of Kelm's own. An override that Kelm itself labelled REPLACED gets the
        // marker regardless.
        if (!kelm_replaced && (same_occurrence(records.front(), marker) || !x_property(o, kStatusProperty).empty()))
            return;
        marker.status = accountant::kReplaced;
        m_item.markers.push_back(marker);
    }

    // An override whose series is kept as dated items, or has none in the file.
    void map_lone_override(icalcomponent* o) {
        const Fields f = fields_of(o);
        if (!f.cancelled) add_override_items(o, f);
    }

    // The items of an override that is not cancelled, added; none when its date cannot be read.
    std::vector<Record> add_override_items(icalcomponent* o, const Fields& f) {
        std::vector<Record> records;
        if (!dated_records_of(o, f, records)) return records;
        // Counted only once the date has proved readable, so that an override left out does not
        // add to the text counts.
        count_text(f);
        for (Record& r : records) {
            // A record added here has a real day in its date field, while a perpetual one holds a
            // code there, so that status must not remain.
            if (r.status == accountant::kPerpetual) r.status = accountant::kActive;
            m_item.records.push_back(r);
        }
        return records;
    }

    // The records of an override's own dates.
    bool dated_records_of(icalcomponent* o, const Fields& f, std::vector<Record>& out) {
        icalproperty* date = date_property(o);
        // An override that gives no date of its own takes place at the time of the occurrence it
        // names.
        if (!date) date = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
        const Wall w = wall(date, icalvalue_get_datetime(icalproperty_get_value(date)));
        const auto at = local(w);
        if (!at) {
            // Only this occurrence is lost. It is counted and noted, and the rest of the series is
            // kept, unlike a bad RDATE, which skips the whole item.
            note("a changed occurrence with a malformed date is left out");
            ++m_item.left_out;
            return false;
        }
        // Length and own time are read from the override, not from the series, because either may
        // be what was changed.
        add_occurrence(out, f.record, *at, days_covered(o, w.time), kelm_time(o));
        for (const Record& marker : hidden_markers(o)) m_item.markers.push_back(marker);
        return true;
    }

    // Takes the steps of following a series from the file's budget; false when it has too few left.
    bool spend(long steps) {
        // Tested before subtracting, so a refused series uses up nothing and a shorter one later
        // in the file can still be followed.
        if (steps > m_budget) {
            skip("the file's series together have more dates than an import follows for a file of its size");
            return false;
        }
        m_budget -= steps;
        return true;
    }

    icalcomponent* m_root;
    icalcomponent* m_master;
    std::vector<icalcomponent*> m_overrides;
    // A reference, so that all items of a file draw on the same budget.
    long& m_budget;
    MappedItem m_item;
    // The item's start in its own zone. Occurrences are converted with this zone, and EXDATEs are
    // compared in it.
    Wall m_start;
    Fields m_fields;
    std::optional<std::int16_t> m_own_time;
    int m_days = 1;
    std::set<std::string> m_unknown_zones;
};

// Whether a libical error names a property the book reads.
bool names_a_used_property(const std::string& error) {
    static constexpr std::string_view kUsed[] = {"DTSTART", "DTEND",  "DUE",           "DURATION", "RRULE",
                                                 "RDATE",   "EXDATE", "RECURRENCE-ID", "EXRULE"};
    for (std::string_view name : kUsed)
        for (std::size_t at = error.find(name); at != std::string::npos; at = error.find(name, at + 1)) {
            // The name has to stand as a word of its own: DUE inside OVERDUE does not count, and
            // neither does a name that goes on with a hyphen.
            const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(error[at - 1]));
            const std::size_t end = at + name.size();
            const bool after =
                end >= error.size() || (!std::isalnum(static_cast<unsigned char>(error[end])) && error[end] != '-');
            if (before && after) return true;
        }
    return false;
}

// The errors libical noted in a component and the ones inside it (alarms):
// an error in a property the book reads makes the item unreadable; others
// are ignored, those that are more than an empty value with a note.
struct ComponentErrors {
    // The first such error, which is enough to refuse the item; any further ones go to the ignored
    // list.
    std::string fatal;
    std::vector<std::string> ignored;
};

void collect_errors(icalcomponent* c, ComponentErrors& errors) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        std::string error = text_of(icalproperty_get_xlicerror(p));
        while (!error.empty() && (error.back() == ' ' || error.back() == ':')) error.pop_back();
        if (error.starts_with("No value for")) continue;  // an empty value: valid, and nothing to keep
        // An error inside an alarm or another nested component is not fatal, whatever property it
        // names, because the item's own fields are not read from there.
        const bool inside =
            icalcomponent_isa(c) != ICAL_VEVENT_COMPONENT && icalcomponent_isa(c) != ICAL_VTODO_COMPONENT;
        if (!inside && errors.fatal.empty() && names_a_used_property(error))
            errors.fatal = error;
        else
            errors.ignored.push_back(error);
    }
    // The recursion goes as deep as the components nest, which check_shape has limited before
    // parsing.
    for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        collect_errors(child, errors);
}

// Whether libical can expand a VTIMEZONE in little time: its observances
// repeat yearly at most, with few extra dates.
bool tame_zone(icalcomponent* zone) {
    // Both counters run over the whole zone, so many observances with a few extra dates each are
    // caught as well as one with a great many.
    int parts = 0, dates = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        if (++parts > 64) return false;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY))
            if (icalproperty_get_rrule(p).freq != ICAL_YEARLY_RECURRENCE) return false;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY))
            if (++dates > 1000) return false;
    }
    return true;
}

// Takes out the zones that would take long to expand; their times are then
// read as those of a zone unknown, with a note.
void remove_wild_zones(icalcomponent* calendar, std::vector<std::string>& notes) {
    // The zones are collected first and removed afterwards, because taking one out during the walk
    // would disturb the calendar's own iterator.
    std::vector<icalcomponent*> wild;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT))
        if (!tame_zone(c)) wild.push_back(c);
    for (icalcomponent* c : wild) {
        icalproperty* id = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        notes.push_back("ignored the time zone \"" + text_of(id ? icalproperty_get_tzid(id) : nullptr) +
                        "\": its changes do not repeat yearly");
        icalcomponent_remove_component(calendar, c);
        // Removing a component only detaches it from its parent, so it has to be freed here.
        icalcomponent_free(c);
    }
}

// The parser gives either a calendar itself or, when the text holds several, a root around them.
// This hides the difference from the caller.
template <class Visit>
void for_each_calendar(icalcomponent* root, Visit visit) {
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) return visit(root);
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        visit(c);
}

}  // namespace

// The checks run from cheap to costly: the size, then the shape in one pass, and only then the
// parser. A text that fails any of them throws ImportFailed, so a returned pointer holds at least
// one VCALENDAR.
CalendarPtr parse_calendar(std::string_view text) {
    if (text.size() > kLargestCalendar) throw ImportFailed("the file is larger than 16 MB; nothing was imported");
    check_shape(text);
    // The parser wants a string that ends in a null character, which a string_view does not
    // promise.
    const std::string copy(text);
    // Makes libical carry on after an error instead of aborting the program. The errors are then
    // found as properties in the parsed tree, where collect_errors and map_calendar read them.
    icalerror_set_errors_are_fatal(0);
    CalendarPtr root(icalparser_parse_string(copy.c_str()));
    icalerror_clear_errno();
    if (!root) throw ImportFailed("the iCalendar text cannot be read; nothing was imported");
    const auto kind = icalcomponent_isa(root.get());
    if (kind != ICAL_VCALENDAR_COMPONENT &&
        !(kind == ICAL_XROOT_COMPONENT && icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT)))
        throw ImportFailed("the file holds no VCALENDAR; nothing was imported");
    return root;
}

CalendarMapping map_calendar(icalcomponent* root, std::size_t text_size) {
    CalendarMapping out;
    // A file of 1,000,000 bytes gets 40,000 + 200,000 = 240,000 steps, shared by all its calendars
    // and series.
    long budget = kBaseSteps + static_cast<long>(text_size / 5);  // 200,000 steps a megabyte
    for_each_calendar(root, [&](icalcomponent* calendar) {
        // Has to come before the items are mapped, because looking up a zone and converting times
        // with it is what makes libical expand it.
        remove_wild_zones(calendar, out.notes);
        for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(calendar, ICAL_XLICERROR_PROPERTY)) {
            const std::string error = text_of(icalproperty_get_xlicerror(p));
            if (!error.starts_with("No value for")) out.notes.push_back("ignored: " + error);
        }
        // The components of each UID: the series (or single item) and its overrides.
        std::vector<icalcomponent*> masters;
        std::map<std::string, std::vector<icalcomponent*>> overrides;
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            const auto kind = icalcomponent_isa(c);
            if (kind == ICAL_VTIMEZONE_COMPONENT) continue;
            // Journals and other kinds are listed as skipped with a reason, so the user can see
            // that something in the file was not taken over.
            if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) {
                MappedItem skipped;
                skipped.label = label_of(c);
                skipped.skipped =
                    kind == ICAL_XLICINVALID_COMPONENT ? "it cannot be read" : "the book holds only events and to-dos";
                out.items.push_back(std::move(skipped));
                continue;
            }
            if (has_property(c, ICAL_RECURRENCEID_PROPERTY))
                overrides[text_of(icalcomponent_get_uid(c))].push_back(c);
            else
                masters.push_back(c);
        }
        std::set<std::string> uids_with_master;
        for (icalcomponent* c : masters) uids_with_master.insert(text_of(icalcomponent_get_uid(c)));
        std::set<std::string> given;
        for (icalcomponent* c : masters) {
            const std::string uid = text_of(icalcomponent_get_uid(c));
            std::vector<icalcomponent*> own;
            // Overrides go to the first component with their UID, so a second one with the same
            // UID does not add them again. An empty UID links nothing.
            if (!uid.empty() && given.insert(uid).second) own = overrides[uid];
            ComponentErrors errors;
            collect_errors(c, errors);
            // Errors of the overrides count for the whole series, so one unreadable date in an
            // override refuses all of it.
            for (icalcomponent* o : own) collect_errors(o, errors);
            MappedItem item;
            if (!errors.fatal.empty()) {
                item.label = label_of(c);
                item.uid = uid;
                item.skipped = "it cannot be read (" + errors.fatal + ")";
            } else {
                item = ItemMapper(root, c, own, budget).map();
                // A skipped item already has its reason, so its lesser errors are not listed.
                if (item.skipped.empty())
                    for (const std::string& e : errors.ignored) item.notes.push_back("ignored: " + e);
            }
            out.items.push_back(std::move(item));
        }
        // Overrides without their series in the file: items of their own.
        for (const auto& [uid, list] : overrides) {
            if (uids_with_master.contains(uid)) continue;
            for (icalcomponent* o : list) {
                ComponentErrors errors;
                collect_errors(o, errors);
                MappedItem item;
                if (!errors.fatal.empty()) {
                    item.label = label_of(o);
                    item.skipped = "it cannot be read (" + errors.fatal + ")";
                } else {
                    // The override is mapped as if it were a single item, with no overrides of its
                    // own, so its own date and rule decide what becomes of it.
                    item = ItemMapper(root, o, {}, budget).map();
                }
                out.items.push_back(std::move(item));
            }
        }
    });
    return out;
}

}  // namespace kelm::interchange
