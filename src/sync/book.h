// SPDX-License-Identifier: MIT
// The data folder as the sync reads and changes it: every month file, the
// perpetual items and the cards, read whole (a file that cannot be read, or
// that was cut at its buffer, refuses the run), the items made of them, and
// the changed files written together at the end.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "interchange/ical/folder.h"
#include "model/rolodisk/card_file.h"
#include "platform/files.h"
#include "sync/plan.h"

namespace kelm::sync {

// A run that must not go on; the message says why, and nothing was written.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An item of the data folder: what Kelm stores of it.
struct HereItem {
    Content content;
};

class Book {
public:
    // Reads the folder; throws Refused when a data file cannot be read or was cut.
    Book(const std::filesystem::path& data, platform::SystemCalls& calls);

    // Whether the folder holds any of Kelm's data files.
    bool has_kelm_files() const { return m_has_files; }

    std::vector<HereItem> calendar_items() const;
    std::vector<HereItem> card_items() const;

    // Takes an item's records (or card) out; false when they are not all there.
    bool remove(const Content& content);
    // Puts an item's records (or card) in; false, with nothing changed, and
    // why, when its month, the perpetual table or the card file is full.
    bool add(const Content& content, std::string& why);

    // Writes every changed file, all or none; throws storage::SaveFailed.
    void write();
    bool changed() const { return m_perpetuals_changed || m_cards_changed || !m_changed_months.empty(); }

private:
    struct Draft;
    interchange::MonthFile& month_for(calendar::PackedDate date);
    void commit(Draft& draft);

    std::filesystem::path m_data;
    platform::SystemCalls& m_calls;
    interchange::BookRecords m_book;
    rolodisk::CardFile m_cards{rolodisk::kCardFileCapacity};
    bool m_has_files = false;
    bool m_perpetuals_changed = false;
    bool m_cards_changed = false;
    std::vector<std::string> m_changed_months;
};

}  // namespace kelm::sync
