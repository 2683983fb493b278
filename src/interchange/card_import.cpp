// SPDX-License-Identifier: MIT
#include "interchange/card_import.h"

#include <algorithm>

#include "interchange/csv.h"
#include "interchange/text.h"
#include "interchange/vcard.h"
#include "model/rolodisk/card_file.h"
#include "storage/storage.h"

namespace kelm::interchange {

namespace {

// The first content line past a byte order mark and blank lines.
std::string first_line(std::string_view text) {
    // Left in place, these three bytes would be part of the first line and keep it from matching a
    // BEGIN: or END: test.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // At most 4096 bytes are unfolded, however large the file. If they hold nothing but blanks the
    // result is empty, and import_kind_of then settles on CSV.
    for (const std::string& line : unfolded_lines(text.substr(0, std::min<std::size_t>(text.size(), 4096))))
        if (line.find_first_not_of(" \t") != std::string::npos) return line;
    return {};
}

}  // namespace

// CSV has no mark of its own, so it is what remains after the other tests. Plain text therefore
// passes here and is judged by read_card_rows.
ImportKind import_kind_of(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        throw ImportFailed("the file holds binary bytes: not iCalendar, vCard or CSV");
    if (begins_with_component(text, "VCALENDAR")) return ImportKind::kICalendar;
    if (begins_with_component(text, "VCARD")) return ImportKind::kVCard;
    const std::string line = first_line(text);
    // Without this test a calendar entry lacking its VCALENDAR wrapper would fall through to the
    // CSV reader.
    for (std::string_view part : {"VEVENT", "VTODO", "VJOURNAL", "VTIMEZONE", "VALARM", "VFREEBUSY"})
        if (same_ignoring_case(line, "BEGIN:" + std::string(part)))
            throw ImportFailed("the file begins with " + line +
                               " outside a VCALENDAR: not an iCalendar file (nor vCard or CSV)");
    if (line.size() > 4 && same_ignoring_case(line.substr(0, 4), "END:"))
        throw ImportFailed("the file begins with " + line + ": not iCalendar, vCard or CSV");
    return ImportKind::kCsv;
}

// Whatever is not vCard is read as CSV, kICalendar included, so the caller has to branch off
// calendars first.
std::vector<std::string> read_cards(std::string_view text, ImportKind kind, ImportReport& report) {
    return kind == ImportKind::kVCard ? read_vcards(text, report) : read_card_rows(text, report);
}

CardImport::CardImport(const platform::Files& files)
    : m_cards(std::make_unique<rolodisk::CardFile>(rolodisk::kCardFileCapacity)) {
    platform::Files reader(files.data_dir(), {});
    storage::Storage storage(reader);
    m_cards->load(storage);
    m_present = m_cards->store().texts();
    // add() looks cards up by binary search and needs this order; it also puts equal cards side by
    // side.
    std::sort(m_present.begin(), m_present.end());
}

// Defined here, where CardFile is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
CardImport::~CardImport() = default;

// When the store fills up, the cards added before the throw stay in m_cards and m_changed stays
// set. The caller must then discard this object and not write file_bytes().
void CardImport::add(const std::vector<std::string>& incoming, ImportReport& report) {
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        const std::string& card = incoming[i];
        // A card of six empty lines is still five line feeds, so these count as blank along with
        // spaces.
        const bool blank = card.find_first_not_of(" \n") == std::string::npos;
        const auto present = std::lower_bound(m_present.begin(), m_present.end(), card);
        const bool there = present != m_present.end() && *present == card;
        if (blank || there) {
            // Uses up one stored copy: with two in the file and three incoming, two are skipped
            // and the third is added. Erasing keeps the order the next search relies on. Added
            // cards do not enter m_present, so repeats within the import are not matched against
            // each other.
            if (there) m_present.erase(present);
            ++report.skipped;
            report.notes.push_back("card " + std::to_string(i + 1) + ": skipped, " +
                                   (blank ? "blank" : "already present"));
            continue;
        }
        // Half a file imported would leave the user to find which cards are missing.
        if (!m_cards->add_card(card))
            throw ImportFailed("the card file is full: no room from card " + std::to_string(i + 1) + " of " +
                               std::to_string(incoming.size()) + " on; nothing imported");
        ++report.added;
        m_changed = true;
        m_changes.push_back({storage::Change::Kind::kCard, std::nullopt, rolodisk::normalise_card_text(card)});
    }
}

std::vector<std::uint8_t> CardImport::file_bytes() const {
    const auto image = m_cards->store().file_image();
    return {image.begin(), image.end()};
}

}  // namespace kelm::interchange
