// SPDX-License-Identifier: MIT
#include "cli/book_view.h"

#include "model/rolodisk/card_file.h"

namespace kelm::cli {

BookView::BookView(const std::filesystem::path& data) : m_files(data, {}) {}

const accountant::MonthBook& BookView::month(int year, int month) {
    // The perpetual items are read once, before the first month is expanded from them, and serve
    // the later months too.
    if (!m_perpetuals_loaded) {
        m_book->perpetuals.load(m_storage);
        m_perpetuals_loaded = true;
    }
    accountant::MonthBook& book = m_book->month;
    // One MonthBook serves all months: asking for another month changes what an earlier returned
    // reference shows.
    if (!book.holds(year, month)) {
        book.load(m_storage, year, month);
        book.expand(m_book->perpetuals, m_notices);
    }
    return book;
}

std::vector<std::string> BookView::card_texts() {
    rolodisk::CardFile cards(rolodisk::kCardFileCapacity);
    cards.load(m_storage);
    return cards.store().texts();
}

}  // namespace kelm::cli
