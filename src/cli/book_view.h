// SPDX-License-Identifier: MIT
// The data folder's files as they are, read and never written: the
// appointment book a month at a time with its perpetual instances, and the cards.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/accountant/book.h"
#include "platform/files.h"
#include "storage/storage.h"

namespace kelm::cli {

class BookView {
public:
    explicit BookView(const std::filesystem::path& data);

    // The month's records and its perpetual instances, loaded when another
    // month is asked for.
    const accountant::MonthBook& month(int year, int month);
    // The card texts in order.
    std::vector<std::string> card_texts();

private:
    accountant::SilentNotices m_notices;
    platform::Files m_files;
    storage::Storage m_storage{m_files};
    std::unique_ptr<accountant::AppointmentBook> m_book = std::make_unique<accountant::AppointmentBook>();
    bool m_perpetuals_loaded = false;
};

}  // namespace kelm::cli
