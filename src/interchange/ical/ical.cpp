// SPDX-License-Identifier: MIT
#include "interchange/ical/ical.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "interchange/ical/fields.h"
#include "interchange/ical/folder.h"
#include "interchange/ical/text.h"
#include "platform/files.h"

namespace kelm::interchange {

namespace {

using accountant::Record;
using accountant::Recurrence;

// Every component carries the same stamp, so that the same book exports the same text.
constexpr std::string_view kStamp = "19830101T000000Z";
constexpr std::string_view kWeekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

std::string calendar_begin() {
    return folded_line("BEGIN:VCALENDAR") + folded_line("VERSION:2.0") +
           folded_line("PRODID:-//Kelm//Kelm organiser//EN") + folded_line("CALSCALE:GREGORIAN");
}
std::string calendar_end() { return folded_line("END:VCALENDAR"); }

// The DTSTART-style value of a record's date and time, with its VALUE=DATE
// parameter when it has no time of day.
struct When {
    std::string parameter;
    std::string value;
};
When when_of(calendar::PackedDate date, int time) {
    // 24:00 ends the day: one minute before it, so that other programs show it on its day.
    if (time == 2400) return {"", date_text(date) + "T235900"};
    if (!is_clock_time(time)) return {";VALUE=DATE", date_text(date)};
    return {"", date_text(date) + "T" + calendar::two_digits(time / 100) + calendar::two_digits(time % 100) + "00"};
}

// A stable UID from what identifies an item, with a count for identical ones.
class UidMaker {
public:
    std::string make(char kind, const Record& r) {
        std::uint64_t hash = 14695981039346656037ull;
        auto mix = [&](std::uint8_t b) { hash = (hash ^ b) * 1099511628211ull; };
        mix(static_cast<std::uint8_t>(kind));
        for (std::uint16_t word : {r.date, static_cast<std::uint16_t>(r.time)})
            mix(static_cast<std::uint8_t>(word & 0xFF)), mix(static_cast<std::uint8_t>(word >> 8));
        for (char c : r.text()) mix(static_cast<std::uint8_t>(c));
        char text[24];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        std::string uid = std::string(kUidPrefix) + text;
        if (const int n = ++m_seen[uid]; n > 1) uid += "-" + std::to_string(n);
        return uid;
    }

private:
    std::map<std::string, int> m_seen;
};

// One VEVENT or VTODO as content lines.
class ComponentText {
public:
    ComponentText(const Record& r, const std::string& uid)
        : m_record(r), m_kind(r.has(accountant::kAppointment) ? "VEVENT" : "VTODO") {
        line("BEGIN:" + m_kind);
        line("UID:" + uid);
        line("DTSTAMP:" + std::string(kStamp));
    }

    void line(const std::string& text) { m_text += folded_line(text); }
    void when(std::string_view name, calendar::PackedDate date) {
        const When w = when_of(date, m_record.time);
        line(std::string(name) + w.parameter + ":" + w.value);
    }
    bool is_event() const { return m_kind == "VEVENT"; }

    // The date (for an obligation DUE, and DTSTART too when it recurs) and the duration.
    void dates(calendar::PackedDate date, bool recurs) {
        if (is_event() || recurs) when("DTSTART", date);
        if (!is_event()) when("DUE", date);
        if (is_event() && is_clock_time(m_record.time)) line("DURATION:PT1H");
    }

    // SUMMARY, STATUS, CATEGORIES, the X- properties and the alarm; then the end.
    std::string finish(std::uint8_t status, std::optional<std::uint8_t> kelm_status,
                       const std::vector<Record>& hidden = {}) {
        const Record& r = m_record;
        if (!r.text().empty()) line("SUMMARY:" + escaped_text(utf8_of_cp437(r.text())));
        if (status == accountant::kWithdrawn || status == accountant::kReplaced)
            line("STATUS:CANCELLED");
        else if (!is_event())
            line(status == accountant::kCompleted ? "STATUS:COMPLETED" : "STATUS:NEEDS-ACTION");
        if (!is_event() && status == accountant::kCompleted) line("COMPLETED:" + date_text(r.date) + "T120000Z");
        const auto amount = calendar::is_zero(r.amount) ? std::nullopt : amount_text(r.amount);
        std::string categories = r.has(accountant::kBusiness) ? "BUSINESS" : "PERSONAL";
        if (r.has(accountant::kTaxable)) categories += ",TAXABLE";
        if (amount) categories += "," + escaped_text("AMOUNT " + *amount);
        line("CATEGORIES:" + categories);
        line(std::string(kKindProperty) + (r.has(accountant::kBusiness) ? ":BUSINESS" : ":PERSONAL"));
        line(std::string(kTaxableProperty) + (r.has(accountant::kTaxable) ? ":YES" : ":NO"));
        if (amount) line(std::string(kAmountProperty) + ":" + *amount);
        if (r.start != 0)
            line(std::string(kStartProperty) + ":" + date_text(r.start));
        else if (status == accountant::kPerpetual)
            line(std::string(kStartProperty) + ":0");
        if (r.time != 0 && !is_clock_time(r.time)) line(std::string(kTimeProperty) + ":" + std::to_string(r.time));
        if (kelm_status) line(std::string(kStatusProperty) + ":" + std::string(status_name(*kelm_status)));
        for (const Record& marker : hidden) line(std::string(kHiddenProperty) + ":" + hex_of_record(marker));
        if (is_event() && (is_clock_time(r.time) || r.time == 2400) && status != accountant::kWithdrawn &&
            status != accountant::kReplaced) {
            line("BEGIN:VALARM");
            line("ACTION:DISPLAY");
            line("TRIGGER:-PT10M");
            line("DESCRIPTION:" +
                 (r.text().empty() ? std::string("Appointment") : escaped_text(utf8_of_cp437(r.text()))));
            line("END:VALARM");
        }
        line("END:" + m_kind);
        return std::move(m_text);
    }

private:
    const Record& m_record;
    std::string m_kind;
    std::string m_text;
};

// The RRULE of a recurrence code; nothing for a code that names no kind.
std::optional<std::string> rule_of(std::uint16_t code) {
    switch (accountant::recurrence_of(code)) {
    case Recurrence::kDaily: return "FREQ=DAILY";
    case Recurrence::kWeekly:
        if (accountant::weekday_of(code) < 1) return std::nullopt;
        return "FREQ=WEEKLY;BYDAY=" + std::string(kWeekdays[accountant::weekday_of(code) - 1]);
    case Recurrence::kMonthly: return "FREQ=MONTHLY;BYMONTHDAY=" + std::to_string(accountant::day_of_month_of(code));
    case Recurrence::kQuarterly:
        return "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=" + std::to_string((accountant::quarter_day_of(code) - 1) % 31 + 1);
    case Recurrence::kAnnual:
        return "FREQ=YEARLY;BYMONTH=" + std::to_string(calendar::month_of(code)) +
               ";BYMONTHDAY=" + std::to_string(calendar::day_of(code));
    }
    return std::nullopt;
}

// The occurrences of a perpetual record in a month, from its starting date on, ascending.
std::vector<calendar::PackedDate> occurrences_in(const Record& p, int year, int month) {
    std::vector<calendar::PackedDate> dates;
    for (int day : accountant::occurrence_days(p.date, year, month)) {
        const calendar::PackedDate d = calendar::pack_date(year, month, day);
        if (d >= p.start) dates.push_back(d);
    }
    std::sort(dates.begin(), dates.end());
    return dates;
}

// The first occurrence on or after the starting date, up to 2099.
std::optional<calendar::PackedDate> first_occurrence(const Record& p) {
    int year = std::max(calendar::year_of(p.start), calendar::kFirstYear);
    for (int month = p.start == 0 ? 1 : std::max(calendar::month_of(p.start), 1); year <= calendar::kLastYear;
         ++year, month = 1)
        for (; month <= 12; ++month)
            if (const auto dates = occurrences_in(p, year, month); !dates.empty()) return dates.front();
    return std::nullopt;
}

// The iCalendar items of the book: each is one UID's components, and the
// records they were made of (the one that names the item first).
struct Item {
    std::string uid;
    std::string components;
    std::vector<Record> records;
};

// Builds the items: the perpetual items with their rules, the exceptions
// that the organiser's own expansion shows for them and the overrides, then
// every remaining record of the month files. Markers that stand for no
// occurrence travel whole inside another item, so that other programs never
// show them.
class BookExport {
public:
    // uid: the UID of every item, for a book of one item; else each is made from what identifies it.
    explicit BookExport(const BookRecords& book, std::string uid = {})
        : m_perpetuals(book.perpetuals), m_months(book.months), m_uid(std::move(uid)) {
        for (const MonthFile& m : m_months) m_claimed.emplace_back(m.records.count(), false);
    }

    std::vector<Item> items() {
        find_exceptions();
        place_hidden();
        std::vector<Item> out;
        for (int i = 0; i < m_perpetuals.count(); ++i) add_perpetual(out, i);
        for (std::size_t f = 0; f < m_months.size(); ++f)
            for (int i = 0; i < m_months[f].records.count(); ++i)
                if (!m_claimed[f][i] && exportable(m_months[f].records[i])) add_record(out, m_months[f].records[i]);
        return out;
    }

private:
    // An occurrence of a perpetual item that the organiser does not generate,
    // with the record that stands in its place: an override (with a replaced
    // marker or not), or a withdrawn or replaced marker alone.
    struct Exception {
        calendar::PackedDate date;
        const Record* override_record = nullptr;
        std::vector<const Record*> claimed;  // the records that stand for it: override, markers
        bool replaced = false;               // a marker alone: an EXDATE noted as replaced
        bool override_replaced = false;      // an override that left a replaced marker
    };

    // A record that is an item of its own in the export.
    static bool exportable(const Record& r) {
        if (status_name(r.status).empty() || r.status == accountant::kPerpetual || is_marker(r)) return false;
        const calendar::ViewedDate date{calendar::day_of(r.date), calendar::month_of(r.date),
                                        calendar::year_of(r.date)};
        return calendar::is_supported_date(date);
    }

    bool perpetual_exported(int index) const {
        return rule_of(m_perpetuals[index].date) && first_occurrence(m_perpetuals[index]);
    }

    // Expands each month held in a file for every year its records name, and
    // notes the occurrences that the expansion left out for a record in the
    // month; those it left out for want of room are no exceptions.
    void find_exceptions() {
        m_exceptions.assign(m_perpetuals.count(), {});
        for (std::size_t f = 0; f < m_months.size(); ++f) {
            std::set<int> years;
            for (const Record& r : m_months[f].records.records())
                if (calendar::month_of(r.date) == m_months[f].month) years.insert(calendar::year_of(r.date));
            for (int year : years) find_exceptions_in(f, year);
        }
    }

    void find_exceptions_in(std::size_t f, int year) {
        const MonthFile& file = m_months[f];
        const accountant::MonthBook::Table expanded = expanded_month(file.records, m_perpetuals, year, file.month);
        std::vector<bool> used(expanded.count(), false);
        for (int p = 0; p < m_perpetuals.count(); ++p) {
            if (!perpetual_exported(p)) continue;
            Record instance = m_perpetuals[p];
            for (calendar::PackedDate d : occurrences_in(instance, year, file.month)) {
                instance.date = d;
                int at = 0;
                while (at < expanded.count() && (used[at] || expanded[at] != instance)) ++at;
                if (at < expanded.count())
                    used[at] = true;
                else if (const auto e = stand_in(f, instance))
                    m_exceptions[p].push_back(*e);
            }
        }
    }

    // The first unclaimed record of the month for which `fits` holds, claimed.
    template <class Fits>
    const Record* claim(std::size_t f, Fits fits) {
        auto& records = m_months[f].records;
        for (int i = 0; i < records.count(); ++i) {
            if (!m_claimed[f][i] && fits(records[i])) {
                m_claimed[f][i] = true;
                return &records[i];
            }
        }
        return nullptr;
    }

    // The record of the month that keeps the occurrence from being generated,
    // claimed so that it is not exported a second time.
    std::optional<Exception> stand_in(std::size_t f, const Record& instance) {
        auto marker_of = [&](std::uint8_t status) {
            return [&instance, status](const Record& r) {
                Record as_instance = r;
                as_instance.status = accountant::kPerpetual;
                return r.status == status && as_instance == instance;
            };
        };
        const bool appointment = instance.has(accountant::kAppointment);
        if (const Record* marker = claim(f, marker_of(accountant::kReplaced))) {
            // The changed copy: an item of the same day that kept the instance's starting date.
            const Record* changed = claim(f, [&](const Record& r) {
                return exportable(r) && r.date == instance.date && r.start == instance.start && r.start != 0 &&
                       r.has(accountant::kAppointment) == appointment;
            });
            if (changed) return Exception{instance.date, changed, {marker, changed}, false, true};
            return Exception{instance.date, nullptr, {marker}, true, false};
        }
        if (const Record* same = claim(f, [&](const Record& r) {
                return exportable(r) && r.has(accountant::kAppointment) == appointment && same_occurrence(r, instance);
            }))
            return Exception{instance.date, same, {same}, false, false};
        if (const Record* marker = claim(f, marker_of(accountant::kWithdrawn)))
            return Exception{instance.date, nullptr, {marker}};
        return std::nullopt;
    }

    // Every record that is neither an item nor claimed rides on a host: the
    // first item of its month file, else the first perpetual item or item.
    void place_hidden() {
        const Record* first_host = nullptr;
        for (int p = 0; p < m_perpetuals.count() && !first_host; ++p)
            if (perpetual_exported(p)) first_host = &m_perpetuals[p];
        std::vector<const Record*> month_hosts(m_months.size(), nullptr);
        for (std::size_t f = 0; f < m_months.size(); ++f)
            for (int i = 0; i < m_months[f].records.count() && !month_hosts[f]; ++i)
                if (!m_claimed[f][i] && exportable(m_months[f].records[i])) month_hosts[f] = &m_months[f].records[i];
        for (std::size_t f = 0; f < m_months.size() && !first_host; ++f) first_host = month_hosts[f];
        for (std::size_t f = 0; f < m_months.size(); ++f)
            for (int i = 0; i < m_months[f].records.count(); ++i) {
                const Record& r = m_months[f].records[i];
                if (m_claimed[f][i] || exportable(r) || r.status == accountant::kPerpetual) continue;
                if (const Record* host = month_hosts[f] ? month_hosts[f] : first_host) m_hidden[host].push_back(r);
            }
    }

    const std::vector<Record>& hidden_on(const Record& host) const {
        static const std::vector<Record> kNone;
        const auto it = m_hidden.find(&host);
        return it == m_hidden.end() ? kNone : it->second;
    }

    void add_perpetual(std::vector<Item>& out, int index) {
        if (!perpetual_exported(index)) return;
        const Record& p = m_perpetuals[index];
        const auto rule = rule_of(p.date);
        const auto first = first_occurrence(p);
        const std::string uid = m_uid.empty() ? m_uids.make('P', p) : m_uid;
        Record shown = p;
        shown.date = *first;
        ComponentText master(shown, uid);
        master.dates(*first, true);
        master.line("RRULE:" + *rule);
        std::string replaced;
        for (const Exception& e : m_exceptions[index]) {
            if (e.override_record) continue;
            const When w = when_of(e.date, p.time);
            master.line("EXDATE" + w.parameter + ":" + w.value);
            if (e.replaced) replaced += (replaced.empty() ? "" : "\\,") + date_text(e.date);
        }
        if (!replaced.empty()) master.line(std::string(kReplacedProperty) + ":" + replaced);
        Item item{uid, master.finish(accountant::kPerpetual, std::nullopt, hidden_on(p)), {p}};
        item.records.insert(item.records.end(), hidden_on(p).begin(), hidden_on(p).end());
        for (const Exception& e : m_exceptions[index])
            for (const Record* r : e.claimed) item.records.push_back(*r);
        for (const Exception& e : m_exceptions[index]) {
            if (!e.override_record) continue;
            ComponentText changed(*e.override_record, uid);
            const When w = when_of(e.date, p.time);
            changed.line("RECURRENCE-ID" + w.parameter + ":" + w.value);
            changed.dates(e.override_record->date, true);
            if (e.override_replaced) changed.line(std::string(kOccurrenceProperty) + ":REPLACED");
            item.components += changed.finish(e.override_record->status, e.override_record->status);
        }
        out.push_back(std::move(item));
    }

    void add_record(std::vector<Item>& out, const Record& r) {
        const std::string uid = m_uid.empty() ? m_uids.make(r.has(accountant::kAppointment) ? 'E' : 'T', r) : m_uid;
        ComponentText component(r, uid);
        component.dates(r.date, false);
        Item item{uid, component.finish(r.status, r.status, hidden_on(r)), {r}};
        item.records.insert(item.records.end(), hidden_on(r).begin(), hidden_on(r).end());
        out.push_back(std::move(item));
    }

    accountant::PerpetualTable m_perpetuals;
    std::vector<MonthFile> m_months;
    std::string m_uid;
    std::vector<std::vector<bool>> m_claimed;
    std::vector<std::vector<Exception>> m_exceptions;
    std::map<const Record*, std::vector<Record>> m_hidden;
    UidMaker m_uids;
};

}  // namespace

std::string export_ics(const platform::Files& files) {
    std::string text = calendar_begin();
    for (const Item& item : BookExport(book_records(files)).items()) text += item.components;
    return text + calendar_end();
}

std::vector<BookItem> book_items(const BookRecords& book) {
    std::vector<BookItem> out;
    for (Item& item : BookExport(book).items()) out.push_back({std::move(item.records)});
    return out;
}

std::optional<std::string> item_calendar(const BookItem& item, const std::string& uid) {
    BookRecords book;
    for (const Record& r : item.records) {
        if (r.status == accountant::kPerpetual) {
            if (!book.perpetuals.append(r)) return std::nullopt;
            continue;
        }
        const int year = calendar::year_of(r.date), month = calendar::month_of(r.date);
        const std::string field = accountant::MonthBook::file_name(year, month);
        auto it =
            std::find_if(book.months.begin(), book.months.end(), [&](const MonthFile& m) { return m.field == field; });
        if (it == book.months.end()) it = book.months.insert(book.months.end(), {field, year, month, {}});
        if (!it->records.append(r)) return std::nullopt;
    }
    std::string text = calendar_begin();
    for (const Item& i : BookExport(book, uid).items()) text += i.components;
    return text + calendar_end();
}

}  // namespace kelm::interchange
