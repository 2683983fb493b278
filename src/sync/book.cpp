// SPDX-License-Identifier: MIT
#include "sync/book.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

#include "interchange/ical/ical.h"
#include "platform/files.h"
#include "storage/storage.h"
#include "sync/calendar.h"

namespace kelm::sync {

using accountant::Record;

namespace {

// Reads a data folder into memory, lets items be taken out and put in, and writes the changed
// files together at the end. The constructor loads everything or throws Refused, so later steps
// work on whole tables. remove and add tell cards from calendar items by a leading "C" in the
// content; cards change in place, while calendar records go through a Draft that commit copies
// back only when every record went through. Both only mark what changed, and nothing reaches the
// disk until write.
template <class Table>
int find_record(const Table& table, const Record& r) {
    for (int i = 0; i < table.count(); ++i)
        if (table[i] == r) return i;
    return -1;
}

}  // namespace

Book::Book(const std::filesystem::path& data, platform::SystemCalls& calls) : m_data(data), m_calls(calls) {
    platform::Files files(data, {}, calls);
    // This storage only loads; write saves through its own Files object.
    storage::Storage storage(files);
    try {
        // Every entry named like a month file counts, whatever it is: a named
        // pipe or a broken link in its place cannot be read, and refuses.
        std::vector<std::string> names;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec))
            if (interchange::month_of_file_name(it->path().filename().string()))
                names.push_back(it->path().filename().string());
        // Directory order is arbitrary; sorting loads the months in the same order on each run.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const auto [yy, month] = *interchange::month_of_file_name(name);
            const int year = interchange::year_of_two_digits(yy);
            const std::string field = accountant::MonthBook::file_name(year, month);
            // Names that come to the same field stand for one month, which is loaded once; a
            // second copy would double its items.
            if (std::any_of(m_book.months.begin(), m_book.months.end(),
                            [&](const interchange::MonthFile& m) { return m.field == field; }))
                continue;
            accountant::MonthBook book;
            book.load(storage, year, month);
            m_book.months.push_back({field, year, month, book.records()});
        }
        m_book.perpetuals.load(storage);
        m_cards.load(storage);
    } catch (const storage::LoadFailed& e) {
        throw Refused(std::string(e.what()) + ": nothing was synced");
    }
    // A cut table holds only the start of its file, and writing it back would lose the rest, so
    // the run stops before any change.
    if (const std::vector<storage::CutFile> cut = storage.take_new_cuts(); !cut.empty())
        throw Refused(cut.front().name + " holds " + std::to_string(cut.front().size) +
                      " bytes, more than Kelm reads (" + std::to_string(cut.front().kept) +
                      "); start the organiser once to keep it whole aside, then sync: nothing was synced");
    m_has_files = !m_book.months.empty();
    // Presence is asked by name because a missing file loads as an empty table without complaint.
    // NOTES.NP and CALC.MRT are not loaded here, but they too mark the folder as Kelm's.
    for (const char* name : {"PERPETS.MRT", "ROLODISK.MRT", "NOTES.NP", "CALC.MRT"})
        if (files.find_in_data(name)) m_has_files = true;
}

std::vector<HereItem> Book::calendar_items() const {
    std::vector<HereItem> out;
    for (const interchange::BookItem& item : interchange::book_items(m_book))
        out.push_back({calendar_content(item.records)});
    return out;
}

std::vector<HereItem> Book::card_items() const {
    std::vector<HereItem> out;
    // The "C" is the mark that remove and add look for and strip before they use the text.
    for (const std::string& text : m_cards.store().texts()) out.push_back({"C" + text});
    return out;
}

// Finds the month of a date, or adds an empty one in memory. Adding can move the vector's
// elements, so a reference from an earlier call must not be kept. A month added here is not marked
// as changed, so write passes it by until a commit names it.
interchange::MonthFile& Book::month_for(calendar::PackedDate date) {
    const int year = calendar::year_of(date), month = calendar::month_of(date);
    const std::string field = accountant::MonthBook::file_name(year, month);
    auto it = std::find_if(m_book.months.begin(), m_book.months.end(),
                           [&](const interchange::MonthFile& m) { return m.field == field; });
    if (it == m_book.months.end()) it = m_book.months.insert(m_book.months.end(), {field, year, month, {}});
    return *it;
}

// The tables an item's records go into or come out of, copied, so that a
// change is made whole or not at all.
struct Book::Draft {
    accountant::PerpetualTable perpetuals;
    std::vector<std::pair<std::string, accountant::MonthBook::Table>> months;

    // Copies the month on first use and gives the same copy afterwards, so an item with several
    // records in one month sees its own earlier changes. The reference holds only until another
    // month is added to the draft.
    accountant::MonthBook::Table& month(Book& book, calendar::PackedDate date) {
        const interchange::MonthFile& file = book.month_for(date);
        auto it = std::find_if(months.begin(), months.end(), [&](const auto& m) { return m.first == file.field; });
        if (it == months.end()) it = months.insert(months.end(), {file.field, file.records});
        return it->second;
    }
};

void Book::commit(Draft& draft) {
    // Each draft carries the perpetual table even when the item touches only months; the
    // comparison keeps an untouched table from being marked and written.
    if (!std::equal(draft.perpetuals.records().begin(), draft.perpetuals.records().end(),
                    m_book.perpetuals.records().begin(), m_book.perpetuals.records().end())) {
        draft.perpetuals.sort();
        m_book.perpetuals = draft.perpetuals;
        m_perpetuals_changed = true;
    }
    for (auto& [field, table] : draft.months) {
        for (interchange::MonthFile& m : m_book.months)
            if (m.field == field) m.records = table;
        if (std::find(m_changed_months.begin(), m_changed_months.end(), field) == m_changed_months.end())
            m_changed_months.push_back(field);
    }
}

bool Book::remove(const Content& content) {
    if (content.starts_with("C")) {
        const std::string text = content.substr(1);
        // The search moves the card file's own position, so it starts from the first card. One
        // call deletes one card: of two with equal text, the second stays.
        m_cards.first();
        while (!m_cards.store().at_terminator()) {
            if (m_cards.store().current_text() == text) {
                m_cards.delete_card();
                m_cards_changed = true;
                return true;
            }
            m_cards.step();
        }
        return false;
    }
    Draft draft{m_book.perpetuals, {}};
    for (const Record& r : calendar_records(content)) {
        const bool perpetual = r.status == accountant::kPerpetual;
        // Works on the draft, where a record already matched is gone. An item with two equal
        // records therefore needs two copies in the table; finding one is not enough.
        auto remove_from = [&](auto& table) {
            const int at = find_record(table, r);
            if (at >= 0) table.remove(at);
            return at >= 0;
        };
        // Every record must be there before any goes.
        if (!(perpetual ? remove_from(draft.perpetuals) : remove_from(draft.month(*this, r.date)))) return false;
    }
    commit(draft);
    return true;
}

bool Book::add(const Content& content, std::string& why) {
    if (content.starts_with("C")) {
        if (!m_cards.add_card(content.substr(1))) {
            why = "the card file is full";
            return false;
        }
        m_cards_changed = true;
        return true;
    }
    Draft draft{m_book.perpetuals, {}};
    for (const Record& r : calendar_records(content)) {
        if (r.status == accountant::kPerpetual) {
            // A full table ends the whole item: returning before commit drops the draft, along
            // with any records already appended to it.
            if (draft.perpetuals.append(r)) continue;
            why = "the perpetual table holds 50 items already";
            return false;
        }
        if (draft.month(*this, r.date).append(r)) continue;
        // The year is shown by its last two digits: 2003 % 100 is 3, written "03".
        why = "the month " + calendar::format_date(r.date).substr(0, 2) + "/" +
              calendar::two_digits(calendar::year_of(r.date) % 100) + " holds 300 items already";
        return false;
    }
    commit(draft);
    return true;
}

void Book::write() {
    std::vector<interchange::FileImage> images;
    if (m_perpetuals_changed) images.push_back({"PERPETS MRT", m_book.perpetuals.file_bytes()});
    // Walks the loaded months, not the list of changed ones, so each changed month gives one
    // image, built from its records as they are now.
    for (const interchange::MonthFile& m : m_book.months)
        if (std::find(m_changed_months.begin(), m_changed_months.end(), m.field) != m_changed_months.end())
            images.push_back({m.field, m.records.file_bytes()});
    if (m_cards_changed) {
        const std::span<const std::uint8_t> image = m_cards.store().file_image();
        images.push_back({"ROLODISKMRT", {image.begin(), image.end()}});
    }
    if (images.empty()) return;
    platform::Files files(m_data, {}, m_calls);
    try {
        interchange::write_all_or_none(files, images);
    } catch (const interchange::ImportFailed& e) {
        // A file that could not be read back before the writes: none was written.
        throw storage::SaveFailed(e.what(), platform::system_failure(EIO));
    }
    // Reached only when the files were written; after a failure the marks stay, so changed() is
    // still true and another write would try the same files.
    m_perpetuals_changed = m_cards_changed = false;
    m_changed_months.clear();
}

}  // namespace kelm::sync
