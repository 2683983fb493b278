#include "cli/exchange.h"

#include <set>
#include <stdexcept>

#include "interchange/card_text.h"
#include "interchange/csv.h"
#include "interchange/text.h"
#include "interchange/vcard.h"
#include "model/rolodisk/card_file.h"
#include "platform/files.h"

namespace kelm::cli {

namespace fs = std::filesystem;

std::string report_csv_of(BookView& book, int year, int month, const accountant::ReportFilter& filter) {
    accountant::MonthBook::Table records = book.month(year, month).records();
    records.sort_by_key(accountant::date_and_time_key);
    std::vector<accountant::Record> listed;
    const int length = calendar::month_length(year, month);
    for (const accountant::Record& r : records.records())
        if (accountant::passes_filter(r, filter, length)) listed.push_back(r);
    return interchange::report_csv(listed);
}

int write_card_folder(const std::vector<std::string>& card_texts, const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("cannot make the folder " + dir.string());
    platform::Files out(dir, {});
    std::set<std::string> names;
    const std::vector<std::string> uids = interchange::card_uids(card_texts);
    for (std::size_t i = 0; i < card_texts.size(); ++i) {
        const std::string name = uids[i] + ".vcf";
        const std::string text = interchange::vcard_of_card(card_texts[i], uids[i]);
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        names.insert(name);
        if (out.read(name, bytes.size() + 1).bytes == bytes) continue;  // unchanged: its sync state stays
        if (const std::optional<platform::Failure> failure = out.write(name, bytes))
            throw std::runtime_error("cannot write " + (dir / name).string() + ": " + failure->reason);
    }
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("kelm-card-") && name.ends_with(".vcf") && !names.contains(name))
            fs::remove(it->path(), ec);
    }
    return static_cast<int>(names.size());
}

}  // namespace kelm::cli
