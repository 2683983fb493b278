// SPDX-License-Identifier: MIT
#include "interchange/ical/ical_book.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "interchange/ical/text.h"
#include "model/rolodisk/card_file.h"

namespace kelm::test {

namespace {

using namespace accountant;
using calendar::pack_date;

// Only byte 5 of the amount is set; the others stay as the record brought them. The record is a
// copy, so the caller's own is untouched.
Record with_amount(Record r, std::uint8_t cents_byte) {
    r.amount[5] = cents_byte;
    return r;
}

// Takes out a day of the loaded month, lets `act` work on the day table, puts it back.
void on_day(AppointmentBook& book, CountedNotices& notices, calendar::PackedDate day,
            const std::function<void(MonthBook&)>& act) {
    // The month of `day` must already be loaded with switch_to. The second date is the same for
    // every call, whichever month is loaded. `act` has to finish its work on the day table before
    // put_back_day, so it must not keep a reference to a record of it.
    book.month.take_out_day(day, pack_date(1988, 3, 20), notices);
    act(book.month);
    book.month.put_back_day();
}

// Gives the first match as a reference into the day table, so a caller changes the record in
// place. `date` is the record's own date and may lie before the day taken out: an item of 11 March
// is found on 13 March when it was carried over.
Record& find(MonthBook& month, calendar::PackedDate date, std::string_view text) {
    for (Record& r : month.day().records())
        if (r.date == date && r.text() == text) return r;
    // A miss marks the test as failed but does not stop it; the first record of the day is
    // returned only because the function has to return one.
    ADD_FAILURE() << "no " << text << " on " << calendar::format_date(date);
    return month.day()[0];
}

}  // namespace

// Saves the perpetual table, then works through March, February and December 1988 and January
// 1989. Only the last month is saved by an explicit call: the others reach the disk because
// switch_to writes the month it leaves.
void make_rich_book(storage::Storage& storage) {
    AppointmentBook book;
    CountedNotices notices;
    const auto march = [](int day) { return pack_date(1988, 3, day); };
    for (const Record& p : {
             // The days are chosen at the edges of the calendar: the 31st and 30th are missing
             // from some months, and 29 February from most years.
             perpetual(recurrence_code(Recurrence::kDaily, 0), "Take pills", 0, march(10)),
             with_amount(perpetual(recurrence_code(Recurrence::kWeekly, 2), "Team meeting", 930), 0x50),
             perpetual(recurrence_code(Recurrence::kMonthly, 31), "Pay rent", 1400),
             perpetual(recurrence_code(Recurrence::kMonthly, 30), "Invoice", 0),
             perpetual(recurrence_code(Recurrence::kQuarterly, 31), "Quarterly tax", 0),
             perpetual(recurrence_code(Recurrence::kQuarterly, 60), "Quarter review", 1000),
             perpetual(annual_code(2, 29), "Leap day party", 0),
             perpetual(annual_code(12, 25), "Cards", 800, pack_date(1985, 6, 1)),
         })
        book.perpetuals.append(p);
    // The indices follow the order of the list above: 1 is the team meeting, 2 the rent, 4 the
    // tax, 5 the review, 6 the leap day party. An entry put in between shifts them all.
    book.perpetuals[1].flags = kAppointment | kBusiness | kTaxable;
    book.perpetuals[2].flags = kAppointment;
    book.perpetuals[4].flags = kTaxable;
    book.perpetuals[5].flags = kAppointment | kBusiness;
    book.perpetuals[6].flags = kAppointment;
    book.perpetuals.save(storage);

    book.month.switch_to(storage, 1988, 3, book.perpetuals, notices);
    // Times are hours times 100 plus minutes, so 2359 and 1 are the last and second minute of a
    // day. The text with a comma, a semicolon and a backslash holds what iCalendar has to escape,
    // next to two letters outside ASCII.
    for (const Record& r : {
             with_amount(item(march(2), 1000, "Dentist", kAppointment | kBusiness | kTaxable), 0x99),
             item(march(5), 0, "Call bank"),
             item(march(7), 1730, "Pay bill", kBusiness),
             item(march(15), 2359, "Caf\x82 \xAB price, a;b\\c", kAppointment),
             item(march(16), 1, "A description of 27 chars."),
         })
        book.month.records().append(r);
    // A carried-over obligation and a carried-over instance completed on later days.
    on_day(book, notices, march(9), [&](MonthBook& m) { m.complete(find(m, march(7), "Pay bill"), march(9), notices); });
    // Unlike its neighbours, this instance is completed on its own day, the 12th; the others
    // belong to the 7th and the 11th and are completed on the 9th and the 13th.
    on_day(book, notices, march(12),
           [&](MonthBook& m) { m.complete(find(m, march(12), "Take pills"), march(12), notices); });
    on_day(book, notices, march(13),
           [&](MonthBook& m) { m.complete(find(m, march(11), "Take pills"), march(13), notices); });
    // Changed occurrences: one moved to another time and text, one with only its amount.
    on_day(book, notices, march(14), [&](MonthBook& m) {
        Record& r = find(m, march(14), "Team meeting");
        // `r` refers to the record itself, so the old state has to be copied before the first
        // change; record_change needs both.
        const Record before = r;
        r.set_text("Team lunch");
        r.time = 1200;
        m.record_change(r, before);
    });
    on_day(book, notices, march(21), [&](MonthBook& m) {
        Record& r = find(m, march(21), "Team meeting");
        const Record before = r;
        r.amount[4] = 0x01;
        m.record_change(r, before);
    });
    on_day(book, notices, march(31), [&](MonthBook& m) {
        // The result is not used: the call makes the test fail if the rent is not there on the
        // 31st, where the loop below would quietly remove nothing.
        find(m, march(31), "Pay rent");
        for (int i = 0; i < m.day().count(); ++i)
            if (m.day()[i].text() == "Pay rent") m.remove_from_day(i);
    });

    // 1988 is a leap year, so this day exists and also carries the yearly item of 29 February.
    book.month.switch_to(storage, 1988, 2, book.perpetuals, notices);
    book.month.records().append(item(pack_date(1988, 2, 29), 1100, "Leap appt", kAppointment));
    book.month.switch_to(storage, 1988, 12, book.perpetuals, notices);
    on_day(book, notices, pack_date(1988, 12, 25), [&](MonthBook& m) {
        m.complete(find(m, pack_date(1988, 12, 25), "Cards"), pack_date(1988, 12, 25), notices);
    });
    book.month.switch_to(storage, 1989, 1, book.perpetuals, notices);
    book.month.records().append(item(pack_date(1989, 1, 31), 800, "Breakfast", kAppointment | kTaxable));
    book.month.save(storage);
}

// Builds on the rich book and then fills things up: the perpetual table to 50 entries, April 1988
// to 290 records, and a card file with two equal cards. Equal twins occur in all three, so code
// that identifies an entry by its content alone meets an ambiguous one.
void make_full_folder(storage::Storage& storage) {
    make_rich_book(storage);
    PerpetualTable perpetuals;
    perpetuals.load(storage);
    const Record twin = perpetual(recurrence_code(Recurrence::kWeekly, 4), "Choir", 1930, pack_date(1984, 1, 1));
    perpetuals.append(twin);
    perpetuals.append(twin);
    // 2400 is midnight at the end of the day, one step beyond the last ordinary time, 2359.
    perpetuals.append(perpetual(recurrence_code(Recurrence::kDaily, 0), "Midnight check", 2400));
    // Eight entries come from the rich book and three from above, so i runs from 0 to 38. The
    // kinds take turns, and each day stays in its range: 1 to 7, 1 to 28, so that every month has
    // it, or 1 to 90.
    for (int i = 0; perpetuals.count() < 50; ++i) {
        const Recurrence kind = static_cast<Recurrence>(1 + i % 5);
        const int day = kind == Recurrence::kWeekly    ? 1 + i % 7
                        : kind == Recurrence::kMonthly ? 1 + i % 28
                        : kind == Recurrence::kQuarterly ? 1 + i % 90
                        : 0;
        const int code = kind == Recurrence::kAnnual ? annual_code(1 + i % 12, 1 + i % 28) : recurrence_code(kind, day);
        // Every third item has time 0; the rest fall between 800 and 859, as i * 7 is taken modulo
        // 60 first: i = 10 gives 810.
        Record p = perpetual(code, "Routine " + std::to_string(i), i % 3 == 0 ? 0 : 800 + i * 7 % 60);
        p.flags = static_cast<std::uint8_t>(i % 8);
        perpetuals.append(p);
    }
    // The sort comes before the save and before perpetuals[0] is read below, which would otherwise
    // be whatever was appended first.
    perpetuals.sort();
    perpetuals.save(storage);

    // April 1988: 290 records of its own, so that the expansion runs out of room.
    MonthBook::Table april;
    const auto on = [](int day) { return pack_date(1988, 4, day); };
    const Record daily = perpetuals[0];  // the first daily item, in table order
    for (int day = 3; day <= 5; ++day) {
        Record withdrawn = daily;
        withdrawn.date = on(day), withdrawn.status = kWithdrawn;
        april.append(withdrawn);
    }
    // A changed occurrence takes two records of the same day: a copy of the daily item marked as
    // replaced, and an active one with the new time and text.
    Record replaced = daily;
    replaced.date = on(6), replaced.status = kReplaced;
    april.append(replaced);
    Record changed = daily;
    changed.date = on(6), changed.status = kActive, changed.time = 1615;
    changed.set_text("Moved for once");
    april.append(changed);
    // Here only the amount differs, so marker and active record share time and text. The one
    // variable serves for both, after the first has been appended.
    Record amount_only = daily;
    amount_only.date = on(7), amount_only.status = kReplaced;
    april.append(amount_only);
    amount_only.status = kActive, amount_only.amount[5] = 0x42;
    april.append(amount_only);
    april.append(item(on(8), 1100, "Paid late", 0, kWithdrawn));  // a marker of no series
    april.append(item(on(9), 1100, "Paid late", 0, kCompleted));
    april.append(item(on(10), 2400, "At midnight", kAppointment));
    april.append(item(on(10), 2400, "At midnight", kAppointment));
    april.append(item(on(11), 900, "Twin", kAppointment | kBusiness));
    april.append(item(on(11), 900, "Twin", kAppointment | kBusiness));
    // 13 records stand already, so 277 follow. For i = 13 that is 14 April at 600 + 100 + 13 = 713
    // with flags 5. Minutes stay below 50 and days within 30, so each date and time is valid;
    // every seventh record is completed.
    for (int i = 0; april.count() < 290; ++i)
        april.append(item(on(1 + i % 30), 600 + (i % 12) * 100 + i % 50, "Busy " + std::to_string(i),
                          static_cast<std::uint8_t>(i % 8), i % 7 == 0 ? kCompleted : kActive));
    // The table is written directly under April's file name, without loading the month through a
    // MonthBook.
    storage.save_file(MonthBook::file_name(1988, 4), april.file_bytes());

    rolodisk::CardStore cards(rolodisk::kCardFileCapacity);
    for (const char* card : {"Ann Twin\n1 Main St\n\n\n\n", "Ann Twin\n1 Main St\n\n\n\n",
                             "Bo Other\n\n555-0100\n\n\n"})
        cards.insert(card);
    const auto image = cards.file_image();
    storage.save_file("ROLODISKMRT", std::vector<std::uint8_t>(image.begin(), image.end()));
}

// The organiser's own view, for comparison with ical_days: every month of both years and those
// between is loaded with its perpetual items expanded, and each day collects the records shown on
// it. Sorting makes the order of the tables irrelevant.
std::vector<DayItem> organiser_days(storage::Storage& storage, int first_year, int last_year) {
    PerpetualTable perpetuals;
    perpetuals.load(storage);
    CountedNotices notices;
    std::vector<DayItem> days;
    for (int year = first_year; year <= last_year; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // A new book for each month: switching an already loaded one would write the month
            // being left back to the storage that is only to be read here.
            MonthBook book;
            book.switch_to(storage, year, month, perpetuals, notices);
            for (int day = 1; day <= calendar::month_length(year, month); ++day)
                for (const Record& r : book.records().records())
                    if (shown_on_day(r, pack_date(year, month, day), 0))
                        days.emplace_back(r.date, r.time, interchange::utf8_of_cp437(r.text()), r.has(kAppointment),
                                          r.status == kCompleted);
        }
    }
    std::sort(days.begin(), days.end());
    return days;
}

namespace {

// The date comes from `t`, not from the component, because a repeating item is turned into one
// DayItem per occurrence. A time of 17:30 becomes 1730, and a date without time becomes 0. An
// event counts as an appointment, a to-do does not. A missing summary is a null pointer, which
// must not reach std::string.
DayItem day_item(icalcomponent* c, icaltimetype t) {
    const int time = t.is_date ? 0 : t.hour * 100 + t.minute;
    const char* summary = icalcomponent_get_summary(c);
    return {pack_date(t.year, t.month, t.day), time, summary ? summary : "",
            icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT, icalcomponent_get_status(c) == ICAL_STATUS_COMPLETED};
}

// A to-do is dated by its DUE if it has one; events, and to-dos without DUE, go by DTSTART.
icaltimetype date_of(icalcomponent* c) {
    if (icalcomponent_isa(c) == ICAL_VTODO_COMPONENT && icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY))
        return icalcomponent_get_due(c);
    return icalcomponent_get_dtstart(c);
}

}  // namespace

// Expands calendar text with libical into the same sorted list as organiser_days. Text that does
// not parse gives an empty list.
std::vector<DayItem> ical_days(const std::string& text, int first_year, int last_year) {
    IcalPtr root(icalparser_parse_string(text.c_str()));
    std::vector<DayItem> days;
    if (!root) return days;
    const auto in_range = [&](icaltimetype t) { return t.year >= first_year && t.year <= last_year; };
    std::map<std::string, std::set<std::pair<int, int>>> overridden;  // UID: (year, day of year)
    std::vector<icalcomponent*> items;
    for (auto kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT})
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), kind); c;
             c = icalcomponent_get_next_component(root.get(), kind))
            items.push_back(c);
    // A pass of its own, since a changed occurrence may stand before or after its series. The key
    // leaves out the time of day: 14 March 1988 is {1988, 74}.
    for (icalcomponent* c : items) {
        if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
            const icaltimetype rid = icalcomponent_get_recurrenceid(c);
            overridden[icalcomponent_get_uid(c)].insert({rid.year, icaltime_day_of_year(rid)});
        }
    }
    for (icalcomponent* c : items) {
        // A cancelled item adds no day, but the pass above has already noted its RECURRENCE-ID, so
        // a cancelled occurrence still drops out of its series.
        if (icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED) continue;
        icalproperty* rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        // Single items and changed occurrences both end up here and count on their own date.
        if (!rule) {
            if (in_range(date_of(c))) days.push_back(day_item(c, date_of(c)));
            continue;
        }
        // This is a copy, so the EXDATEs added below stay with this component.
        std::set<std::pair<int, int>> excluded = overridden[icalcomponent_get_uid(c)];
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype x = icalproperty_get_exdate(p);
            excluded.insert({x.year, icaltime_day_of_year(x)});
        }
        icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rule), icalcomponent_get_dtstart(c));
        // An endless rule never yields the null time that marks the end, so the test on last_year
        // is what stops it. Occurrences before first_year are stepped over, not collected.
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && t.year <= last_year;
             t = icalrecur_iterator_next(it))
            if (in_range(t) && !excluded.contains({t.year, icaltime_day_of_year(t)})) days.push_back(day_item(c, t));
        icalrecur_iterator_free(it);
    }
    std::sort(days.begin(), days.end());
    return days;
}

}  // namespace kelm::test
