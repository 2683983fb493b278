#include "cli/exchange.h"

#include <fstream>
#include <set>
#include <stdexcept>

#include "interchange/card_text.h"
#include "interchange/csv.h"
#include "interchange/text.h"
#include "interchange/vcard.h"
#include "model/rolodisk/card_file.h"

namespace kelm::cli {

namespace fs = std::filesystem;
using interchange::ImportFailed;
using interchange::ImportReport;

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
    std::set<std::string> names;
    for (const std::string& text : card_texts) {
        const std::string name = interchange::card_uid(text) + ".vcf";
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out << interchange::vcard_of_card(text);
        if (!out.flush()) throw std::runtime_error("cannot write " + (dir / name).string());
        names.insert(name);
    }
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("kelm-card-") && name.ends_with(".vcf") && !names.contains(name))
            fs::remove(it->path(), ec);
    }
    return static_cast<int>(names.size());
}

ImportKind import_kind_of(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        throw ImportFailed("the file holds binary bytes: not iCalendar, vCard or CSV");
    if (interchange::begins_with_component(text, "VCALENDAR")) return ImportKind::kICalendar;
    if (interchange::begins_with_component(text, "VCARD")) return ImportKind::kVCard;
    return ImportKind::kCsv;
}

std::vector<std::string> read_cards(std::string_view text, ImportKind kind, ImportReport& report) {
    return kind == ImportKind::kVCard ? interchange::read_vcards(text, report)
                                      : interchange::read_card_rows(text, report);
}

void import_cards(const fs::path& data, const std::vector<std::string>& incoming, bool dry_run, ImportReport& report) {
    platform::Files files(data, {});
    storage::Storage storage(files);
    rolodisk::CardFile cards(rolodisk::kCardFileCapacity);
    cards.load(storage);
    const std::vector<std::string> present = cards.store().texts();
    std::set<std::string> known(present.begin(), present.end());
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        const std::string& card = incoming[i];
        const bool blank = card.find_first_not_of(" \n") == std::string::npos;
        if (blank || known.contains(card)) {
            ++report.skipped;
            report.notes.push_back("card " + std::to_string(i + 1) + ": skipped, " +
                                   (blank ? "blank" : "already present"));
            continue;
        }
        // Half a file imported would leave the user to find which cards are missing.
        if (!cards.add_card(card))
            throw ImportFailed("the card file is full: no room from card " + std::to_string(i + 1) + " of " +
                               std::to_string(incoming.size()) + " on; nothing imported");
        known.insert(card);
        ++report.added;
    }
    if (dry_run || report.added == 0) return;
    try {
        cards.save(storage);
    } catch (const storage::SaveFailed& e) {
        throw ImportFailed(std::string(e.what()) + "; every file is as it was");
    }
}

std::string summary_line(const ImportReport& report, bool dry_run) {
    std::string line = (dry_run ? "dry run, nothing written: added " : "added ") + std::to_string(report.added) +
                       ", skipped " + std::to_string(report.skipped) + ", cut " + std::to_string(report.cut);
    if (report.replaced_characters > 0)
        line += "; " + std::to_string(report.replaced_characters) + " characters replaced by \"?\"";
    return line;
}

}  // namespace kelm::cli
