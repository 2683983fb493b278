#include "interchange/csv.h"

#include "calendar/fields.h"
#include "interchange/card_text.h"
#include "interchange/text.h"

namespace kelm::interchange {

namespace {

const std::vector<std::string> kCardHeadings = {"Line 1", "Line 2", "Line 3", "Line 4", "Line 5", "Line 6"};

bool is_card_heading(const std::vector<std::string>& row) {
    for (std::size_t i = 0; i < row.size(); ++i)
        if (!same_ignoring_case(row[i], kCardHeadings[i])) return false;
    return true;
}

std::string plain_amount(const calendar::Amount& amount) {
    std::string text = calendar::format_amount(amount);
    text.erase(0, text.find_first_not_of(' '));
    return text.empty() ? "0.00" : text;
}

// ISO 8601, so that a spreadsheet reads it as a date.
std::string iso_date(calendar::PackedDate d) {
    return std::to_string(calendar::year_of(d)) + "-" + calendar::two_digits(calendar::month_of(d)) + "-" +
           calendar::two_digits(calendar::day_of(d));
}

// 24-hour "HH:MM"; empty for no time or an impossible one.
std::string clock_time(int t) {
    if (t <= 0 || t / 100 > 23 || t % 100 > 59) return {};
    return calendar::two_digits(t / 100) + ":" + calendar::two_digits(t % 100);
}

std::string status_word(const accountant::Record& r) {
    switch (r.status) {
    case accountant::kCompleted: return "completed";
    case accountant::kPerpetual: return "perpetual";
    default: return "active";
    }
}

}  // namespace

std::string csv_row(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) row += ',';
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            row += f;
            continue;
        }
        row += '"';
        for (char c : f) row += c == '"' ? std::string("\"\"") : std::string(1, c);
        row += '"';
    }
    return row += "\r\n";
}

std::vector<std::vector<std::string>> read_csv(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row(1);
    bool quoted = false, field_started = false;
    auto end_row = [&] {
        if (row.size() > 1 || !row[0].empty() || field_started) rows.push_back(std::move(row));
        row.assign(1, std::string{});
        field_started = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"')
                row.back() += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                row.back() += text[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = field_started = true;
        } else if (c == ',') {
            row.emplace_back();
            field_started = true;
        } else if (c == '\n') {
            end_row();
        } else if (c != '\r' || (i + 1 < text.size() && text[i + 1] != '\n')) {
            row.back() += c;
        }
    }
    if (quoted) throw ImportFailed("the file ends inside a quoted field");
    end_row();
    return rows;
}

std::string cards_csv(const std::vector<std::string>& card_texts) {
    std::string out = csv_row(kCardHeadings);
    for (const std::string& text : card_texts) {
        const CardLines lines = utf8_lines_of_card(text);
        out += csv_row({lines.begin(), lines.end()});
    }
    return out;
}

std::vector<std::string> read_card_rows(std::string_view text, ImportReport& report) {
    std::vector<std::vector<std::string>> rows = read_csv(text);
    std::vector<std::string> cards;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string where = "row " + std::to_string(i + 1);
        if (rows[i].size() != kCardHeadings.size())
            throw ImportFailed(where + " has " + std::to_string(rows[i].size()) + " columns, not the six of a card");
        if (i == 0 && is_card_heading(rows[i])) continue;
        cards.push_back(card_text_of_lines(rows[i], where, report));
    }
    if (cards.empty()) throw ImportFailed("no cards in the file");
    return cards;
}

std::string report_csv(std::span<const accountant::Record> records) {
    using accountant::Record;
    std::string out =
        csv_row({"date", "time", "amount", "taxable", "kind", "business/personal", "status", "description"});
    calendar::Amount total{};
    for (const Record& r : records) {
        calendar::add_amounts(total, total, r.amount);
        out +=
            csv_row({iso_date(r.date), clock_time(r.time), plain_amount(r.amount),
                     r.has(accountant::kTaxable) ? "taxable" : "non-taxable",
                     r.has(accountant::kAppointment) ? "appointment" : "obligation",
                     r.has(accountant::kBusiness) ? "business" : "personal", status_word(r), utf8_of_cp437(r.text())});
    }
    return out += csv_row({"total", "", plain_amount(total), "", "", "", "", ""});
}

}  // namespace kelm::interchange
