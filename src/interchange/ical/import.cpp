// The import of an iCalendar text into the appointment book: events and
// to-dos become month records, rules of the organiser's five kinds perpetual
// items, EXDATEs withdrawn markers; the rest is skipped item by item.
#include "interchange/ical/ical.h"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <variant>

#include "interchange/ical/fields.h"
#include "interchange/ical/folder.h"
#include "interchange/ical/text.h"
#include "storage/storage.h"

namespace kelm::interchange {

namespace {

using accountant::Record;
using accountant::Recurrence;

constexpr std::size_t kLargestInput = 16 << 20;

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// A date and time of day in local time, as the organiser keeps them.
struct LocalTime {
    calendar::PackedDate date = 0;
    std::int16_t time = 0;
};

std::string text_of(const char* s) { return s ? std::string(s) : std::string(); }

std::string x_property(icalcomponent* c, std::string_view name) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY))
        if (text_of(icalproperty_get_x_name(p)) == name) return text_of(icalproperty_get_value_as_string(p));
    return {};
}

bool has_property(icalcomponent* c, icalproperty_kind kind) { return icalcomponent_get_first_property(c, kind); }

// The time a DATE or DATE-TIME property names, moved into local time when it
// is in UTC or has a time zone; nothing when it is missing or no real day.
std::optional<LocalTime> local_time_of(icalcomponent* c, icalproperty* p) {
    if (!p) return std::nullopt;
    icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
    if (icaltime_is_null_time(t)) return std::nullopt;
    if (!t.is_date && (t.zone == nullptr || icaltime_is_utc(t))) {
        if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
            const char* name = icalparameter_get_tzid(tzid);
            icalcomponent* root = c;
            while (icalcomponent_get_parent(root)) root = icalcomponent_get_parent(root);
            icaltimezone* zone = name ? icalcomponent_get_timezone(root, name) : nullptr;
            if (!zone && name) zone = icaltimezone_get_builtin_timezone(name);
            if (zone) t.zone = zone;
        }
    }
    if (!t.is_date && (icaltime_is_utc(t) || t.zone)) {
        if (t.year < 1970 || t.year > 2100) return std::nullopt;
        const std::time_t seconds = icaltime_as_timet_with_zone(t, t.zone ? t.zone : icaltimezone_get_utc_timezone());
        std::tm local{};
        if (!localtime_r(&seconds, &local)) return std::nullopt;
        t.year = local.tm_year + 1900, t.month = local.tm_mon + 1, t.day = local.tm_mday;
        t.hour = local.tm_hour, t.minute = local.tm_min;
    }
    if (!calendar::is_supported_year(t.year) || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > calendar::month_length(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59)
        return std::nullopt;
    LocalTime out{calendar::pack_date(t.year, t.month, t.day), 0};
    if (!t.is_date) out.time = static_cast<std::int16_t>(t.hour * 100 + t.minute);
    return out;
}

// The time of day: Kelm's own property where DTSTART could not hold it.
std::int16_t kelm_time(icalcomponent* c, std::int16_t otherwise) {
    const std::string time = x_property(c, kTimeProperty);
    if (time.empty()) return otherwise;
    return static_cast<std::int16_t>(std::clamp(std::atoi(time.c_str()), 0, 2400));
}

// What an iCalendar component became: a record (or the reason it was
// skipped), and the counts of its text.
struct Mapped {
    Record record;
    std::string skip_reason;
    bool cut = false;
    int replaced = 0;
    std::string label;
};

// The label of an item in the report's notes: its kind, summary and date.
std::string label_of(icalcomponent* c) {
    std::string label = text_of(icalcomponent_kind_to_string(icalcomponent_isa(c)));
    if (const char* summary = icalcomponent_get_summary(c)) label += std::string(" \"") + summary + "\"";
    icalproperty* date = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!date) date = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY);
    if (date) label += std::string(" ") + text_of(icalproperty_get_value_as_string(date));
    return label;
}

void map_text(icalcomponent* c, Mapped& m) {
    const Cp437Text text = one_line_cp437_of_utf8(text_of(icalcomponent_get_summary(c)));
    m.replaced = text.replaced;
    m.cut = text.text.size() > 27;
    m.record.set_text(text.text);
}

// Business, taxable and the amount: Kelm's own properties, else the categories.
void map_flags(icalcomponent* c, Mapped& m) {
    std::string categories;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_CATEGORIES_PROPERTY))
        categories += "," + text_of(icalproperty_get_categories(p)) + ",";
    for (auto& ch : categories) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string kind = x_property(c, kKindProperty);
    const std::string taxable = x_property(c, kTaxableProperty);
    const bool business = kind.empty() ? categories.find(",BUSINESS,") != std::string::npos : kind == "BUSINESS";
    const bool tax = taxable.empty() ? categories.find(",TAXABLE,") != std::string::npos : taxable == "YES";
    if (business) m.record.flags |= accountant::kBusiness;
    if (tax) m.record.flags |= accountant::kTaxable;
    if (const std::string amount = x_property(c, kAmountProperty); !amount.empty())
        m.record.amount = amount_of_text(amount).value_or(calendar::Amount{});
}

// The record of an event or to-do without a rule: its date, time, text,
// flags, amount, starting date and status.
Mapped map_component(icalcomponent* c) {
    Mapped m;
    m.label = label_of(c);
    const bool event = icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT;
    icalproperty* date = event ? nullptr : icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY);
    if (!date) date = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!date) {
        m.skip_reason = "it has no date";
        return m;
    }
    const auto when = local_time_of(c, date);
    if (!when) {
        m.skip_reason = "its date is malformed or outside 1983..2099";
        return m;
    }
    m.record.date = when->date;
    m.record.time = kelm_time(c, when->time);
    if (event) m.record.flags |= accountant::kAppointment;
    map_text(c, m);
    map_flags(c, m);
    if (const std::string start = x_property(c, kStartProperty); !start.empty())
        m.record.start = date_of_text(start).value_or(0);
    const auto kelm_status = status_of_name(x_property(c, kStatusProperty));
    if (kelm_status && *kelm_status != accountant::kPerpetual) {
        m.record.status = *kelm_status;
    } else if (icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED) {
        m.skip_reason = "it is cancelled";
    } else if (!event && icalcomponent_get_status(c) == ICAL_STATUS_COMPLETED) {
        m.record.status = accountant::kCompleted;
    }
    return m;
}

bool is_empty(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }
bool is_single(const short* list) { return !is_empty(list) && list[1] == ICAL_RECURRENCE_ARRAY_MAX; }

// The day a rule names in a BY list of one value, or the starting date's.
std::optional<int> single_or(const short* list, int otherwise, int highest) {
    if (is_empty(list)) return otherwise;
    if (!is_single(list) || list[0] < 1 || list[0] > highest) return std::nullopt;
    return list[0];
}

// The recurrence code of a rule that is exactly one of the organiser's five
// kinds, counted from its first date; else the reason it is not.
std::variant<std::uint16_t, std::string> code_of_rule(const icalrecurrencetype& rule, LocalTime first) {
    const std::string rule_text = text_of(icalrecurrencetype_as_string(const_cast<icalrecurrencetype*>(&rule)));
    if (rule.count != 0) return "its rule " + rule_text + " ends after a count";
    if (!icaltime_is_null_time(rule.until)) return "its rule " + rule_text + " ends on a date";
    const bool plain = is_empty(rule.by_second) && is_empty(rule.by_minute) && is_empty(rule.by_hour) &&
                       is_empty(rule.by_year_day) && is_empty(rule.by_week_no) && is_empty(rule.by_set_pos) &&
                       rule.rscale == nullptr;
    const std::string unfit = "its rule " + rule_text + " is none of daily, weekly, monthly, quarterly, annual";
    if (!plain) return unfit;
    const int year = calendar::year_of(first.date), month = calendar::month_of(first.date);
    const int day = calendar::day_of(first.date);
    const bool no_days = is_empty(rule.by_day), no_month_days = is_empty(rule.by_month_day);
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (rule.interval == 1 && no_days && no_month_days && is_empty(rule.by_month))
            return accountant::recurrence_code(Recurrence::kDaily, 0);
        break;
    case ICAL_WEEKLY_RECURRENCE: {
        if (rule.interval != 1 || !no_month_days || !is_empty(rule.by_month)) break;
        const int own = (calendar::first_weekday(year, month) + day - 1) % 7 + 1;
        if (no_days) return accountant::recurrence_code(Recurrence::kWeekly, own);
        if (is_single(rule.by_day) && icalrecurrencetype_day_position(rule.by_day[0]) == 0)
            return accountant::recurrence_code(Recurrence::kWeekly,
                                               static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[0])));
        break;
    }
    case ICAL_MONTHLY_RECURRENCE: {
        const auto month_day = single_or(rule.by_month_day, day, 31);
        if (!month_day || !no_days || !is_empty(rule.by_month)) break;
        if (rule.interval == 1) return accountant::recurrence_code(Recurrence::kMonthly, *month_day);
        if (rule.interval == 3)
            return accountant::recurrence_code(Recurrence::kQuarterly, (month - 1) % 3 * 31 + *month_day);
        break;
    }
    case ICAL_YEARLY_RECURRENCE: {
        const auto rule_month = single_or(rule.by_month, month, 12);
        const auto month_day = single_or(rule.by_month_day, day, 31);
        if (rule.interval == 1 && rule_month && month_day && no_days)
            return accountant::annual_code(*rule_month, *month_day);
        break;
    }
    default: break;
    }
    return unfit;
}

bool is_marker(const Record& r) { return r.status == accountant::kWithdrawn || r.status == accountant::kReplaced; }

// Whether a perpetual record falls on a date, from its starting date on.
bool falls_on(const Record& p, calendar::PackedDate d) {
    if (p.start > d) return false;
    const auto days = accountant::occurrence_days(p.date, calendar::year_of(d), calendar::month_of(d));
    return std::find(days.begin(), days.end(), calendar::day_of(d)) != days.end();
}

// The book as the import changes it: the perpetual table and the month
// files it touched, each with whether it changed, and the report.
class BookImport {
public:
    explicit BookImport(platform::Files& files) : m_files(files), m_perpetuals(perpetual_table(files)) {}

    void add_all(icalcomponent* root) {
        std::vector<icalcomponent*> singles, overrides, masters;
        for_each_item(root, [&](icalcomponent* c) {
            const auto kind = icalcomponent_isa(c);
            if (kind == ICAL_VTIMEZONE_COMPONENT) return;
            if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT)
                return skip(label_of(c), "the book holds only events and to-dos");
            if (has_property(c, ICAL_RECURRENCEID_PROPERTY))
                overrides.push_back(c);
            else if (has_property(c, ICAL_RRULE_PROPERTY))
                masters.push_back(c);
            else
                singles.push_back(c);
        });
        for (icalcomponent* c : singles) add_single(c);
        std::map<std::string, std::optional<Record>> master_of_uid;
        for (icalcomponent* c : masters) master_of_uid[text_of(icalcomponent_get_uid(c))] = master_record(c);
        for (icalcomponent* c : overrides) add_override(c, master_of_uid);
        for (icalcomponent* c : masters) add_master(c);
    }

    std::vector<FileImage> changed_files() const {
        std::vector<FileImage> images;
        if (m_perpetuals_changed) images.push_back({"PERPETS MRT", m_perpetuals.file_bytes()});
        for (const auto& [field, month] : m_months)
            if (month.changed) images.push_back({field, month.records.file_bytes()});
        return images;
    }

    ImportReport& report() { return m_report; }

private:
    struct Month {
        accountant::MonthBook::Table records;
        bool changed = false;
    };

    template <class Visit>
    static void for_each_item(icalcomponent* root, Visit visit) {
        if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
            for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
                 c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
                for_each_item(c, visit);
            return;
        }
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT))
            visit(c);
    }

    void skip(const std::string& label, const std::string& reason) {
        ++m_report.skipped;
        m_report.notes.push_back(label + ": skipped, " + reason);
    }

    void count_text(const Mapped& m) {
        m_report.replaced_characters += m.replaced;
        if (m.replaced > 0)
            m_report.notes.push_back(m.label + ": " + std::to_string(m.replaced) + " characters shown as ?");
        if (m.cut) {
            ++m_report.cut;
            m_report.notes.push_back(m.label + ": description cut to 27 characters");
        }
    }

    Month& month_of(calendar::PackedDate d) {
        const int year = calendar::year_of(d), month = calendar::month_of(d);
        const std::string field = accountant::MonthBook::file_name(year, month);
        auto it = m_months.find(field);
        if (it == m_months.end()) it = m_months.emplace(field, Month{month_records(m_files, year, month)}).first;
        return it->second;
    }

    // Adds a record to its month unless the same item is there or the month is full.
    bool add_record(const Record& r, const std::string& label) {
        Month& month = month_of(r.date);
        for (const Record& other : month.records.records()) {
            if (other.date == r.date && other.time == r.time && other.text() == r.text() &&
                is_marker(other) == is_marker(r)) {
                skip(label, "it is in the book already");
                return false;
            }
        }
        if (month.records.full()) {
            ++m_report.no_room;
            skip(label, "the month " + calendar::format_date(r.date).substr(0, 2) + "/" +
                            calendar::two_digits(calendar::year_of(r.date) % 100) + " holds 300 items already");
            return false;
        }
        month.records.append(r);
        month.changed = true;
        return true;
    }

    void add_single(icalcomponent* c) {
        Mapped m = map_component(c);
        if (!m.skip_reason.empty()) return skip(m.label, m.skip_reason);
        if (m.record.status == accountant::kPerpetual) m.record.status = accountant::kActive;
        if (add_record(m.record, m.label)) ++m_report.added, count_text(m);
    }

    // The perpetual record of an item with a rule, or the reason it cannot be one.
    std::variant<Record, std::string> perpetual_of(icalcomponent* c) {
        if (has_property(c, ICAL_RDATE_PROPERTY) || has_property(c, ICAL_EXRULE_PROPERTY))
            return std::string("it has extra dates or exception rules");
        icalproperty* rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        if (icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) return std::string("it has more than one rule");
        const auto first = local_time_of(c, icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY));
        if (!first) return std::string("its starting date is missing, malformed or outside 1983..2099");
        const auto code = code_of_rule(icalproperty_get_rrule(rule), *first);
        if (const auto* reason = std::get_if<std::string>(&code)) return *reason;
        Mapped m = map_component(c);
        m.record.date = std::get<std::uint16_t>(code);
        m.record.time = kelm_time(c, first->time);
        m.record.status = accountant::kPerpetual;
        const std::string start = x_property(c, kStartProperty);
        m.record.start = start.empty() ? first->date : date_of_text(start).value_or(0);
        return m.record;
    }

    std::optional<Record> master_record(icalcomponent* c) {
        auto p = perpetual_of(c);
        if (auto* r = std::get_if<Record>(&p)) return *r;
        return std::nullopt;
    }

    // A changed occurrence: its own record, and a replaced marker where it
    // moved away from the occurrence it stands for.
    void add_override(icalcomponent* c, const std::map<std::string, std::optional<Record>>& masters) {
        Mapped m = map_component(c);
        if (!m.skip_reason.empty()) return skip(m.label, m.skip_reason);
        const auto master = masters.find(text_of(icalcomponent_get_uid(c)));
        if (master != masters.end() && !master->second) return skip(m.label, "its recurring item is skipped");
        if (m.record.status == accountant::kPerpetual) m.record.status = accountant::kActive;
        if (!add_record(m.record, m.label)) return;
        ++m_report.added, count_text(m);
        if (master == masters.end()) return;
        const auto occurrence = local_time_of(c, icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY));
        if (!occurrence || !falls_on(*master->second, occurrence->date)) return;
        Record marker = *master->second;
        marker.date = occurrence->date;
        if (marker.time == m.record.time && marker.text() == m.record.text() && marker.date == m.record.date) return;
        marker.status = accountant::kReplaced;
        add_record(marker, m.label + " (its replaced occurrence)");
    }

    void add_master(icalcomponent* c) {
        Mapped m;
        m.label = label_of(c);
        auto p = perpetual_of(c);
        if (const auto* reason = std::get_if<std::string>(&p)) return skip(m.label, *reason);
        const Record& r = std::get<Record>(p);
        map_text(c, m);
        if (!add_perpetual(r, m.label)) return;
        ++m_report.added, count_text(m);
        add_exceptions(c, r, m.label);
    }

    bool add_perpetual(const Record& r, const std::string& label) {
        for (const Record& other : m_perpetuals.records()) {
            if (other.date == r.date && other.time == r.time && other.text() == r.text()) {
                skip(label, "it is in the book already");
                return false;
            }
        }
        if (m_perpetuals.full()) {
            ++m_report.no_room;
            skip(label, "the perpetual table holds 50 items already");
            return false;
        }
        m_perpetuals.append(r);
        m_perpetuals.sort();
        m_perpetuals_changed = true;
        return true;
    }

    // Every EXDATE on an occurrence becomes a withdrawn marker, or a replaced
    // one where Kelm's own property says so.
    void add_exceptions(icalcomponent* c, const Record& perpetual, const std::string& label) {
        std::set<calendar::PackedDate> replaced;
        std::string dates = x_property(c, kReplacedProperty);
        for (std::size_t at = 0; at < dates.size(); at += 9)
            if (const auto d = date_of_text(dates.substr(at, 8))) replaced.insert(*d);
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
            const auto when = local_time_of(c, p);
            if (!when || !falls_on(perpetual, when->date)) continue;
            Record marker = perpetual;
            marker.date = when->date;
            marker.status = replaced.contains(when->date) ? accountant::kReplaced : accountant::kWithdrawn;
            if (add_record(marker, label + " (its withdrawn occurrence)")) continue;
            --m_report.skipped;  // the item itself was added; only its marker is noted
        }
    }

    platform::Files& m_files;
    accountant::PerpetualTable m_perpetuals;
    bool m_perpetuals_changed = false;
    std::map<std::string, Month> m_months;
    ImportReport m_report;
};

// The first error libical noted while parsing (a line it could not read, a
// malformed value), anywhere in the tree.
std::optional<std::string> first_error(icalcomponent* c) {
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY))
        return text_of(icalproperty_get_xlicerror(p));
    for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        if (auto error = first_error(child)) return error;
    return std::nullopt;
}

// The parsed text; a text that is not iCalendar, is cut short or holds lines
// that libical cannot read fails as a whole, before anything is written.
ComponentPtr parse(std::string_view text) {
    if (text.size() > kLargestInput) throw ImportFailed("the file is larger than 16 MB; nothing was imported");
    const std::string copy(text);
    if (copy.find("BEGIN:VCALENDAR") == std::string::npos)
        throw ImportFailed("the file is not iCalendar (no BEGIN:VCALENDAR); nothing was imported");
    icalerror_set_errors_are_fatal(0);
    ComponentPtr root(icalparser_parse_string(copy.c_str()));
    icalerror_clear_errno();
    if (!root) throw ImportFailed("the iCalendar text cannot be read; nothing was imported");
    const auto kind = icalcomponent_isa(root.get());
    if (kind != ICAL_VCALENDAR_COMPONENT &&
        !(kind == ICAL_XROOT_COMPONENT && icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT)))
        throw ImportFailed("the file holds no VCALENDAR; nothing was imported");
    if (copy.find("END:VCALENDAR") == std::string::npos)
        throw ImportFailed("the file ends before END:VCALENDAR (cut short?); nothing was imported");
    if (const auto error = first_error(root.get()))
        throw ImportFailed("the file is malformed (" + *error + "); nothing was imported");
    return root;
}

}  // namespace

ImportReport import_ics(platform::Files& files, std::string_view text, bool dry_run) {
    const ComponentPtr root = parse(text);
    BookImport book(files);
    book.add_all(root.get());
    // Half a file imported would leave the user to find which items are missing.
    if (!dry_run && book.report().no_room == 0) {
        try {
            write_all_or_none(files, book.changed_files());
        } catch (const storage::SaveFailed& e) {
            throw ImportFailed(std::string(e.what()) + "; every file is as it was");
        }
    }
    return std::move(book.report());
}

}  // namespace kelm::interchange
