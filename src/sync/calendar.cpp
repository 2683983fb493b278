// SPDX-License-Identifier: MIT
// The calendar kind: iCalendar files through libical, mapped by the
// import's mapping and written by the export's, with an item that came from
// elsewhere rewritten property by property.
#include "sync/calendar.h"

#include <libical/ical.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "interchange/ical/ical.h"
#include "interchange/ical/mapping.h"
#include "interchange/import_report.h"
#include "interchange/text.h"

namespace kelm::sync {

using accountant::Record;

namespace {

// A content starts with one mark byte, and the head record follows it. With records of 42 bytes
// this is 1 + 42 = 43, and head() takes the 42 after the mark.
constexpr std::size_t kHeadSize = 1 + accountant::kRecordSize;

// The record's fixed-size form as a string, so that records can be joined, sorted and compared
// byte by byte.
std::string bytes_of(const Record& r) {
    std::array<std::uint8_t, accountant::kRecordSize> b{};
    r.write_bytes(b);
    return {b.begin(), b.end()};
}

// Freeing a component frees its properties and subcomponents too, so a raw pointer taken from a
// tree is good only while the ComponentPtr of its root lives.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// Gives null for text that libical cannot read and for a root that is not a VCALENDAR; callers
// must test for it. The caller owns the tree.
ComponentPtr parse(std::string_view text) {
    // Malformed input must come back as an error here and not abort the process. The setting is
    // global to libical.
    icalerror_set_errors_are_fatal(0);
    // libical wants a terminated string, which a string_view does not promise.
    const std::string copy(text);
    ComponentPtr root(icalparser_parse_string(copy.c_str()));
    icalerror_clear_errno();
    if (root && icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) root.reset();
    return root;
}

// libical gives null for what is absent, and a std::string must not be built from null.
std::string text_of(const char* s) { return s ? s : ""; }

bool is_item(icalcomponent* c) {
    const auto kind = icalcomponent_isa(c);
    return kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT;
}

// Only direct children of the root are looked at, in file order. The pointers are borrowed from
// the root. Taking them into a vector first lets rewrite() add and remove components without
// disturbing libical's iterator, which is kept inside the component.
std::vector<icalcomponent*> items_of(icalcomponent* root) {
    std::vector<icalcomponent*> out;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT))
        if (is_item(c)) out.push_back(c);
    return out;
}

// For an X- property this is its own full name, so X-KELM-TIME and X-KELM-START stay apart
// although libical gives both the same kind.
std::string property_name(icalproperty* p) { return text_of(icalproperty_get_property_name(p)); }

// The whole content line, parameters included, so two values that differ just in their TZID
// compare as different. The _r call hands over a buffer that has to be freed here.
std::string line_of(icalproperty* p) {
    char* text = icalproperty_as_ical_string_r(p);
    std::string out = text_of(text);
    free(text);
    return out;
}

// The content lines of the component's properties of one name, sorted.
std::vector<std::string> lines_named(icalcomponent* c, const std::string& name) {
    std::vector<std::string> out;
    // A null component counts as one without properties; carry_over() passes a null base for a
    // component that the base did not have.
    if (!c) return out;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
        if (property_name(p) == name) out.push_back(line_of(p));
    // Sorted, so that a program that writes the same properties in another order has changed
    // nothing.
    std::sort(out.begin(), out.end());
    return out;
}

std::set<std::string> names_of(icalcomponent* c) {
    std::set<std::string> out;
    if (!c) return out;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
        out.insert(property_name(p));
    return out;
}

// The properties are gathered first and removed afterwards, because removing one during the walk
// would upset the component's own iterator.
void remove_named(icalcomponent* c, const std::string& name) {
    std::vector<icalproperty*> gone;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
        if (property_name(p) == name) gone.push_back(p);
    for (icalproperty* p : gone) {
        // Removal gives the property back to the caller, who then has to free it.
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

// The alarms as text in file order. Unlike lines_named() this does not sort, so the same alarms in
// another order count as changed.
std::vector<std::string> alarms_of(icalcomponent* c) {
    std::vector<std::string> out;
    if (!c) return out;
    for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        char* text = icalcomponent_as_ical_string_r(a);
        out.push_back(text_of(text));
        free(text);
    }
    return out;
}

// A component's place in its item: "" for the master, else its RECURRENCE-ID's date.
std::string key_of(icalcomponent* c) {
    // The time of day and the zone are left out: 20240305T090000 and the plain date 20240305 both
    // give "20240305". An occurrence is thus found again when one side writes its RECURRENCE-ID in
    // another form.
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
    if (!p) return {};
    const icaltimetype t = icalproperty_get_recurrenceid(p);
    char key[16];
    std::snprintf(key, sizeof key, "%04d%02d%02d", t.year, t.month, t.day);
    return key;
}

// The kind is compared as well as the key, because the master of an event and the master of a
// to-do both have the key "". The first match is returned, or null.
icalcomponent* find_keyed(const std::vector<icalcomponent*>& items, const std::string& key, icalcomponent_kind kind) {
    for (icalcomponent* c : items)
        if (key_of(c) == key && icalcomponent_isa(c) == kind) return c;
    return nullptr;
}

// The zone a component's times are given in: a TZID's, UTC, or none (floating).
struct Zone {
    // Null means floating. The pointer is not owned: it belongs to the calendar it was looked up
    // in or to libical.
    icaltimezone* zone = nullptr;
    bool utc = false;
    std::string tzid;
};

// DTSTART decides, and DUE where there is no DTSTART. A component with neither, or with a date
// without a time, has no zone, and move_into_zone() then leaves its times alone.
Zone zone_of(icalcomponent* root, icalcomponent* c) {
    Zone z;
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!p) p = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY);
    if (!p) return z;
    const icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
    if (t.is_date) return z;
    if (icaltime_is_utc(t)) {
        z.utc = true;
        z.zone = icaltimezone_get_utc_timezone();
        return z;
    }
    if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
        z.tzid = text_of(icalparameter_get_tzid(tzid));
        // A VTIMEZONE in the file itself comes before libical's table, since the file may define
        // the name in its own way.
        z.zone = icalcomponent_get_timezone(root, z.tzid.c_str());
        if (!z.zone) z.zone = icaltimezone_get_builtin_timezone(z.tzid.c_str());
        // A TZID that neither place knows is treated as floating. Clearing the name keeps the rule
        // that tzid is set only together with zone.
        if (!z.zone) z.tzid.clear();
    }
    return z;
}

// The local date and time of a floating value as seconds since the epoch.
std::time_t local_seconds(const icaltimetype& t) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is 124 and 2.
    local.tm_year = t.year - 1900, local.tm_mon = t.month - 1, local.tm_mday = t.day;
    local.tm_hour = t.hour, local.tm_min = t.minute, local.tm_sec = t.second;
    // A negative value makes mktime work out from the date whether summer time applies.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// A property of Kelm's (a floating local time) given in the zone the item was in.
void move_into_zone(icalproperty* p, const Zone& zone) {
    // A floating item takes Kelm's floating time as it stands.
    if (!zone.zone) return;
    icalvalue* value = icalproperty_get_value(p);
    if (!value) return;
    const icalvalue_kind kind = icalvalue_isa(value);
    if (kind != ICAL_DATETIME_VALUE) return;
    icaltimetype t = icalvalue_get_datetime(value);
    // A value that already has a zone, UTC included, is an exact instant and must not be read as
    // local time.
    if (t.is_date || t.zone) return;
    // The local time becomes an instant, which is then shown in the item's zone. On a machine one
    // hour ahead of UTC, 09:00 becomes 08:00 for an item in UTC.
    const icaltimetype moved = icaltime_from_timet_with_zone(local_seconds(t), 0, zone.zone);
    icaltimetype shown = moved;
    if (!zone.utc) shown.zone = nullptr;  // written with its TZID parameter, not as UTC
    icalvalue_set_datetime(value, shown);
    // The old parameter goes first, so that the property never carries two TZIDs; a value in UTC
    // has none.
    icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
    if (!zone.utc) icalproperty_add_parameter(p, icalparameter_new_tzid(zone.tzid.c_str()));
}

// The properties that carry_over() moves into the other side's zone. COMPLETED is not among them,
// as iCalendar gives it in UTC.
bool is_time_property(const std::string& name) {
    return name == "DTSTART" || name == "DUE" || name == "EXDATE" || name == "RECURRENCE-ID";
}

// Properties whose value is Kelm's: a change of Kelm's replaces them.
bool kelm_owns(const std::string& name) {
    // A name outside this set, CATEGORIES for example, is replaced by carry_over() only while the
    // other side still has the lines of the base.
    static const std::set<std::string> owned = {"DTSTART",   "DUE",   "SUMMARY", "STATUS",
                                                "COMPLETED", "RRULE", "EXDATE",  "RECURRENCE-ID"};
    return owned.contains(name) || name.starts_with("X-KELM-");
}

// Seconds from the old start of a component to the new one, for its DTEND.
std::optional<long> start_moved(icalcomponent* before, icalcomponent* after) {
    icalproperty* a = icalcomponent_get_first_property(before, ICAL_DTSTART_PROPERTY);
    icalproperty* b = icalcomponent_get_first_property(after, ICAL_DTSTART_PROPERTY);
    // Without a start on both sides there is nothing to measure, and carry_over() leaves DTEND
    // alone.
    if (!a || !b) return std::nullopt;
    const icaltimetype x = icalproperty_get_dtstart(a), y = icalproperty_get_dtstart(b);
    return static_cast<long>(icaltime_as_timet_with_zone(y, y.zone) - icaltime_as_timet_with_zone(x, x.zone));
}

// Carries Kelm's changes of one component (base → ours) into theirs.
void carry_over(icalcomponent* theirs_root, icalcomponent* theirs, icalcomponent* base, icalcomponent* ours) {
    // The zone has to be read before the loop, which may take away the DTSTART it is read from.
    const Zone zone = zone_of(theirs_root, theirs);
    // A copy of the old state, kept because start_moved() needs the old DTSTART after the loop has
    // replaced it.
    ComponentPtr before(icalcomponent_new_clone(theirs));
    std::set<std::string> names = names_of(base);
    // Names from both sides are needed: one that is in the base alone is a property Kelm removed,
    // one in ours alone is a property it added.
    names.merge(names_of(ours));
    for (const std::string& name : names) {
        // The UID is the item's identity and stays. The other two are set by mark_changed(), and a
        // difference between two renderings of them is no change of the item.
        if (name == "UID" || name == "DTSTAMP" || name == "SEQUENCE") continue;
        const std::vector<std::string> b = lines_named(base, name), o = lines_named(ours, name);
        // What Kelm did not change stays exactly as the other side wrote it.
        if (b == o) continue;
        if (!kelm_owns(name) && lines_named(theirs, name) != b) continue;  // the other side's own value stays
        // Where ours has no property of this name, the loop below adds nothing, and so a removal
        // is carried over too.
        remove_named(theirs, name);
        for (icalproperty* p = icalcomponent_get_first_property(ours, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(ours, ICAL_ANY_PROPERTY)) {
            if (property_name(p) != name) continue;
            // A property belongs to one component, so ours keeps its own and theirs takes
            // ownership of the copy.
            icalproperty* copy = icalproperty_new_clone(p);
            if (is_time_property(name)) move_into_zone(copy, zone);
            icalcomponent_add_property(theirs, copy);
        }
    }
    // DTEND moves by as much as DTSTART did, which keeps the length. An event from 09:00 to 10:00
    // whose start moves to 10:30 is shifted by 5400 seconds and ends at 11:30.
    if (const std::optional<long> moved = start_moved(before.get(), theirs); moved && *moved != 0)
        if (icalproperty* end = icalcomponent_get_first_property(theirs, ICAL_DTEND_PROPERTY)) {
            icaltimetype t = icalproperty_get_dtend(end);
            icaltime_adjust(&t, 0, 0, 0, static_cast<int>(*moved));
            icalproperty_set_dtend(end, t);
        }
    // Alarms are replaced as a whole, and only if Kelm changed them while the other side still has
    // those of the base. Otherwise the other side's alarms stay.
    if (alarms_of(base) != alarms_of(ours) && alarms_of(theirs) == alarms_of(base)) {
        std::vector<icalcomponent*> gone;
        for (icalcomponent* a = icalcomponent_get_first_component(theirs, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(theirs, ICAL_VALARM_COMPONENT))
            gone.push_back(a);
        for (icalcomponent* a : gone) {
            icalcomponent_remove_component(theirs, a);
            icalcomponent_free(a);
        }
        for (icalcomponent* a = icalcomponent_get_first_component(ours, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(ours, ICAL_VALARM_COMPONENT))
            icalcomponent_add_component(theirs, icalcomponent_new_clone(a));
    }
}

// SEQUENCE raised, DTSTAMP (and LAST-MODIFIED, where there is one) now.
void mark_changed(icalcomponent* c) {
    // A SEQUENCE of 3 becomes 4. A missing one counts as 0 in iCalendar, so the property is added
    // with 1.
    icalproperty* sequence = icalcomponent_get_first_property(c, ICAL_SEQUENCE_PROPERTY);
    if (sequence)
        icalproperty_set_sequence(sequence, icalproperty_get_sequence(sequence) + 1);
    else
        icalcomponent_add_property(c, icalproperty_new_sequence(1));
    // iCalendar wants these stamps in UTC.
    const icaltimetype now = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    if (icalproperty* stamp = icalcomponent_get_first_property(c, ICAL_DTSTAMP_PROPERTY))
        icalproperty_set_dtstamp(stamp, now);
    else
        icalcomponent_add_property(c, icalproperty_new_dtstamp(now));
    if (icalproperty* modified = icalcomponent_get_first_property(c, ICAL_LASTMODIFIED_PROPERTY))
        icalproperty_set_lastmodified(modified, now);
}

std::string text_of_component(icalcomponent* c) {
    char* text = icalcomponent_as_ical_string_r(c);
    std::string out = text_of(text);
    free(text);
    return out;
}

// Kelm's own properties that another program left as they were while it
// changed what they stand beside are out of date: they are dropped before
// the text is mapped, so that the other program's change is what counts.
bool drop_stale_kelm_properties(icalcomponent* root, icalcomponent* shadow_root) {
    bool dropped = false;
    struct Pair {
        // The property of Kelm's that may have gone stale.
        const char* kelm;
        // The standard properties it depends on; a change in one of them is enough to make it
        // stale.
        std::vector<std::string> beside;
    };
    static const Pair pairs[] = {
        {"X-KELM-STATUS", {"STATUS", "COMPLETED"}},
        {"X-KELM-TIME", {"DTSTART", "DUE"}},
        {"X-KELM-START", {"DTSTART"}},
        {"X-KELM-KIND", {"CATEGORIES"}},
        {"X-KELM-TAXABLE", {"CATEGORIES"}},
        {"X-KELM-REPLACED", {"EXDATE"}},
    };
    const std::vector<icalcomponent*> old_items = items_of(shadow_root);
    for (icalcomponent* c : items_of(root)) {
        icalcomponent* old = find_keyed(old_items, key_of(c), icalcomponent_isa(c));
        // A component the shadow does not have offers nothing to compare with, so its properties
        // are kept.
        if (!old) continue;
        for (const Pair& pair : pairs) {
            // Only a property that is present and the same as in the shadow can be stale. If it
            // was changed as well, its new value counts.
            if (lines_named(c, pair.kelm) != lines_named(old, pair.kelm) || lines_named(c, pair.kelm).empty()) continue;
            // For example, STATUS went from NEEDS-ACTION to COMPLETED while X-KELM-STATUS stayed
            // as it was: X-KELM-STATUS is dropped, and STATUS decides.
            const bool changed = std::any_of(pair.beside.begin(), pair.beside.end(), [&](const std::string& name) {
                return lines_named(c, name) != lines_named(old, name);
            });
            if (changed) remove_named(c, pair.kelm), dropped = true;
        }
    }
    // True tells map() that the tree no longer matches the text it was parsed from and has to be
    // written out again.
    return dropped;
}

// The master and the changed occurrences of one item share a UID, so a second UID means a second
// item. The reason is left untouched when all is well, and callers test it rather than the
// returned UID.
std::string uid_in(icalcomponent* root, std::string& reason) {
    std::string uid;
    for (icalcomponent* c : items_of(root)) {
        const std::string own = text_of(icalcomponent_get_uid(c));
        // Components without a UID before the first one that has it are passed over; one that
        // comes later differs from the UID found and sets the reason.
        if (uid.empty()) uid = own;
        if (own != uid) reason = "it holds more than one item";
    }
    if (uid.empty() && reason.empty()) reason = items_of(root).empty() ? "it holds no event or to-do" : "it has no UID";
    return uid;
}

// Holds no state: the methods are const and work on their arguments alone. map() turns a file into
// a content and render() goes the other way, while rewrite() uses both to merge and to check the
// result.
class CalendarKind : public CollectionKind {
public:
    std::string_view name() const override { return "calendar"; }
    std::string_view extension() const override { return ".ics"; }

    // On failure the reason is set and the content stays empty, though the UID may already be
    // filled in. The shadow is an earlier text of the item to compare with; null skips the search
    // for stale properties.
    Mapped map(std::string_view text, const std::string* shadow) const override {
        Mapped m;
        ComponentPtr root = parse(text);
        if (!root) {
            m.reason = "it is not iCalendar that can be read";
            return m;
        }
        m.uid = uid_in(root.get(), m.reason);
        if (!m.reason.empty()) return m;
        std::string mapped_text(text);
        if (shadow) {
            // A shadow that cannot be parsed is passed over, and the text is then mapped as it
            // stands.
            if (ComponentPtr old = parse(*shadow); old && drop_stale_kelm_properties(root.get(), old.get())) {
                mapped_text = text_of_component(root.get());
                m.stale = true;
            }
        }
        std::vector<Record> records;
        try {
            const interchange::CalendarPtr parsed = interchange::parse_calendar(mapped_text);
            const interchange::CalendarMapping mapping = interchange::map_calendar(parsed.get(), mapped_text.size());
            if (mapping.items.size() != 1) {
                m.reason = mapping.items.empty() ? "it holds no event or to-do" : "it holds more than one item";
                return m;
            }
            const interchange::MappedItem& item = mapping.items.front();
            // An item is taken whole or not at all: one date that cannot be kept refuses the item,
            // so that a shortened version never passes for the full one.
            if (!item.skipped.empty() || item.left_out > 0) {
                m.reason = !item.skipped.empty() ? item.skipped : "some of its dates cannot be kept";
                return m;
            }
            // The order matters only for the choice of the head, which is the first perpetual
            // record or else the first record. calendar_content() sorts the others.
            records = item.perpetuals;
            records.insert(records.end(), item.records.begin(), item.records.end());
            records.insert(records.end(), item.markers.begin(), item.markers.end());
        } catch (const interchange::ImportFailed& e) {
            m.reason = e.what();
            return m;
        }
        if (records.empty()) {
            m.reason = "it holds no event or to-do";
            return m;
        }
        const Content content = calendar_content(order(records));
        // Kelm keeps an item only when its records make that one item again.
        if (!one_item(content)) {
            m.reason = "Kelm would not keep it as one item";
            return m;
        }
        m.content = content;
        return m;
    }

    std::string render(const Content& content, const std::string& uid) const override {
        // Gives an empty string when the records make no calendar.
        return interchange::item_calendar({calendar_records(content)}, uid).value_or(std::string());
    }

    // A three-way merge: what Kelm changed between base and ours is put into their text, so that
    // properties Kelm does not know survive. If the merge cannot be made or does not hold, the
    // result is Kelm's plain rendering.
    std::string rewrite(std::string_view theirs_text, const Content& base, const Content& ours,
                        const std::string& uid) const override {
        const std::string plain = render(ours, uid);
        ComponentPtr theirs = parse(theirs_text), base_root = parse(render(base, uid)), ours_root = parse(plain);
        if (!theirs || !base_root || !ours_root) return plain;
        // These lists are taken before anything is added, so the removal loop below sees the
        // components the other side had and not the copies added here.
        const std::vector<icalcomponent*> theirs_items = items_of(theirs.get()), base_items = items_of(base_root.get()),
                                          ours_items = items_of(ours_root.get());
        std::set<std::string> kept;
        for (icalcomponent* o : ours_items) {
            const std::string key = key_of(o);
            kept.insert(key);
            icalcomponent* t = find_keyed(theirs_items, key, icalcomponent_isa(o));
            icalcomponent* b = find_keyed(base_items, key, icalcomponent_isa(o));
            if (!t) {
                // An occurrence the other side does not have is added whole; there is nothing to
                // merge.
                icalcomponent_add_component(theirs.get(), icalcomponent_new_clone(o));
                continue;
            }
            // b is null where the base lacks this component, and then all that ours has counts as
            // Kelm's change.
            carry_over(theirs.get(), t, b, o);
            mark_changed(t);
        }
        // A changed occurrence Kelm no longer has goes; one only the other side knows stays.
        for (icalcomponent* t : theirs_items)
            if (!kept.contains(key_of(t)) && find_keyed(base_items, key_of(t), icalcomponent_isa(t))) {
                icalcomponent_remove_component(theirs.get(), t);
                icalcomponent_free(t);
            }
        std::string merged = text_of_component(theirs.get());
        // The merged text is used only if it reads back as exactly ours. If a property kept from
        // the other side makes it map to something else, or to nothing, the plain rendering is
        // returned instead.
        if (map(merged, nullptr).content == ours) return merged;
        return plain;
    }

    std::string label(const Content& content) const override {
        const std::vector<Record> records = calendar_records(content);
        if (records.empty()) return "?";
        const Record& r = records.front();
        std::string text(1, '"');
        text.append(interchange::utf8_of_cp437(r.text())).push_back('"');
        // A perpetual record is labelled by its text alone, without a date.
        if (r.status != accountant::kPerpetual) text.append(" ").append(calendar::format_date(r.date));
        return text;
    }

    storage::Change::Kind head_kind(const Content& content) const override {
        // Empty content falls to the month record.
        return !content.empty() && content[0] == 'P' ? storage::Change::Kind::kPerpetual
                                                     : storage::Change::Kind::kMonthRecord;
    }
    // Skips the mark. The content must not be empty, because substr(1) throws on an empty string.
    // Of three records in 1 + 3 * 42 = 127 bytes, this returns bytes 1 to 42.
    std::string head(const Content& content) const override { return content.substr(1, kHeadSize - 1); }
    bool follows(storage::Change::Kind kind) const override { return kind != storage::Change::Kind::kCard; }

private:
    // The head first: the perpetual record, else the first record.
    static std::vector<Record> order(std::vector<Record> records) {
        // The partition is stable, so month records keep their order and the first of them is the
        // head when there is no perpetual one. A month record, a perpetual and a month record
        // become perpetual, first month, second month.
        std::stable_partition(records.begin(), records.end(),
                              [](const Record& r) { return r.status == accountant::kPerpetual; });
        return records;
    }

    // Puts the records into an empty book, as Kelm would file them, and has the book's items
    // worked out again. The content passes only if that gives one item with the very same bytes,
    // head included.
    static bool one_item(const Content& content) {
        interchange::BookRecords book;
        for (const Record& r : calendar_records(content)) {
            if (r.status == accountant::kPerpetual) {
                // A record that the book refuses means the item cannot be kept.
                if (!book.perpetuals.append(r)) return false;
                continue;
            }
            const int year = calendar::year_of(r.date), month = calendar::month_of(r.date);
            const std::string field = accountant::MonthBook::file_name(year, month);
            auto it = std::find_if(book.months.begin(), book.months.end(),
                                   [&](const interchange::MonthFile& m) { return m.field == field; });
            // The month is created at its first record. insert() returns a fresh iterator, which
            // is needed because growing the vector invalidates the old one.
            if (it == book.months.end()) it = book.months.insert(book.months.end(), {field, year, month, {}});
            if (!it->records.append(r)) return false;
        }
        const std::vector<interchange::BookItem> items = interchange::book_items(book);
        return items.size() == 1 && calendar_content(items.front().records) == content;
    }
};

}  // namespace

// The caller chooses the head by putting it first; it is not searched for here. No records give an
// empty content without a mark.
Content calendar_content(const std::vector<Record>& records) {
    if (records.empty()) return {};
    Content out(1, records.front().status == accountant::kPerpetual ? 'P' : 'M');
    out += bytes_of(records.front());
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < records.size(); ++i) rest.push_back(bytes_of(records[i]));
    // Sorting makes contents comparable with ==: a head H followed by B and A gives the same bytes
    // as H followed by A and B. The head stays out of the sort, as its place has a meaning.
    std::sort(rest.begin(), rest.end());
    for (const std::string& r : rest) out += r;
    return out;
}

std::vector<Record> calendar_records(const Content& content) {
    std::vector<Record> out;
    // Starts after the mark and stops when less than a full record is left. With 42-byte records,
    // a content of 85 bytes is read at 1 and at 43. Empty content gives no records.
    for (std::size_t at = 1; at + accountant::kRecordSize <= content.size(); at += accountant::kRecordSize) {
        std::array<std::uint8_t, accountant::kRecordSize> b{};
        std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(at), b.size(), b.begin());
        out.push_back(Record::from_bytes(b));
    }
    return out;
}

const CollectionKind& calendar_kind() {
    // Built at the first call and kept until the program ends, so the reference stays good for
    // callers that store it.
    static const CalendarKind kind;
    return kind;
}

}  // namespace kelm::sync
