// SPDX-License-Identifier: MIT
// What an import file is, told by its content, and the cards it brings: read
// from vCard or CSV and added to the card file of a data folder, a card
// already there once for each time it is there.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/import_report.h"
#include "platform/files.h"
#include "storage/journal.h"

namespace kelm::rolodisk {
class CardFile;
}

namespace kelm::interchange {

enum class ImportKind { kICalendar, kVCard, kCsv };

// Throws ImportFailed, saying what the text is not, for anything else:
// binary bytes, a bare iCalendar component, a vCard without its BEGIN.
ImportKind import_kind_of(std::string_view text);

// The card texts of a vCard or CSV text, with what was cut or replaced in
// the report; throws ImportFailed when the text is not sound.
std::vector<std::string> read_cards(std::string_view text, ImportKind kind, ImportReport& report);

// The card file of a folder as an import changes it.
class CardImport {
public:
    explicit CardImport(const platform::Files& files);
    ~CardImport();

    // Adds the cards in order; each one already in the file (as often as it
    // is there) and each blank one is skipped. Throws ImportFailed when the
    // store has no room for one.
    void add(const std::vector<std::string>& cards, ImportReport& report);

    bool changed() const { return m_changed; }
    std::vector<std::uint8_t> file_bytes() const;
    // Each card added, as the change journal records it.
    const std::vector<storage::Change>& changes() const { return m_changes; }

private:
    std::unique_ptr<rolodisk::CardFile> m_cards;
    std::vector<std::string> m_present;  // cards of the file not yet matched by an incoming one
    bool m_changed = false;
    std::vector<storage::Change> m_changes;
};

}  // namespace kelm::interchange
