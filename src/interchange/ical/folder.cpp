// SPDX-License-Identifier: MIT
#include "interchange/ical/folder.h"
#include "interchange/import_report.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>

#include "storage/storage.h"

namespace kelm::interchange {

namespace {

// Reads only: the storage needs a Files it may write through, so it gets its own.
struct Reader {
    // Members are built in the order of their declaration, so files must stay above storage, which
    // is constructed from it.
    explicit Reader(const platform::Files& f) : files(f.data_dir(), {}), storage(files) {}
    platform::Files files;
    storage::Storage storage;
};

// Every byte of a file as it stands, for putting it back; nothing when there
// is none. A file that cannot be read stops the import before anything is
// written: it is never written over.
std::optional<std::vector<std::uint8_t>> whole_file(const platform::Files& files, const std::string& name) {
    using Status = platform::ReadResult::Status;
    // Asking for zero bytes yields the status and the file's size; the second read then asks for
    // exactly that many. When the first read fails, its own result is carried on to the checks
    // below.
    const platform::ReadResult size = files.read(name, 0);
    platform::ReadResult whole =
        size.status == Status::kRead ? files.read(name, static_cast<std::size_t>(size.file_size)) : size;
    if (whole.status == Status::kMissing) return std::nullopt;
    if (whole.status == Status::kUnreadable) throw ImportFailed("cannot read " + name + ": " + whole.failure.reason);
    return std::move(whole.bytes);
}

}  // namespace

// Takes its own copy of the name because it is changed to upper case in place. "mar85.mon" gives
// 85 and 3; the caller turns 85 into a full year.
std::optional<std::pair<int, int>> month_of_file_name(std::string name) {
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.size() != 9 || name.substr(5) != ".MON") return std::nullopt;
    if (!std::isdigit(static_cast<unsigned char>(name[3])) || !std::isdigit(static_cast<unsigned char>(name[4])))
        return std::nullopt;
    // The year 1983 is only a filler here: just the first three characters of the generated name
    // are compared, and those must not depend on the year.
    for (int month = 1; month <= 12; ++month)
        if (accountant::MonthBook::file_name(1983, month).substr(0, 3) == name.substr(0, 3))
            return std::pair{(name[3] - '0') * 10 + (name[4] - '0'), month};
    return std::nullopt;
}

// With a first year of 1983, 85 becomes 1985 and 12 becomes 2012.
int year_of_two_digits(int yy) { return yy >= calendar::kFirstYear % 100 ? 1900 + yy : 2000 + yy; }

std::vector<MonthFile> month_files(const platform::Files& files) {
    std::vector<std::string> names;
    // With an error code passed in, a folder that cannot be opened gives no entries instead of an
    // exception, so the book simply has no months.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(files.data_dir(), ec))
        if (entry.is_regular_file(ec) && month_of_file_name(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    std::vector<MonthFile> out;
    for (const std::string& name : names) {
        // The optional is never empty here, since each name passed the same check before it was
        // collected.
        const auto [yy, month] = *month_of_file_name(name);
        const int year = year_of_two_digits(yy);
        const std::string field = accountant::MonthBook::file_name(year, month);
        // Names differing only in case, such as "MAR85.MON" and "mar85.mon", lead to the same
        // field. The month is listed once, because its records are read by year and month and not
        // by the name found.
        if (std::any_of(out.begin(), out.end(), [&](const MonthFile& m) { return m.field == field; })) continue;
        out.push_back({field, year, month, month_records(files, year, month)});
    }
    return out;
}

accountant::PerpetualTable perpetual_table(const platform::Files& files) {
    Reader reader(files);
    accountant::PerpetualTable table;
    table.load(reader.storage);
    return table;
}

BookRecords book_records(const platform::Files& files) { return {perpetual_table(files), month_files(files)}; }

// Works from memory alone, so it can show a month as it would be before anything is written; the
// records passed in stay unchanged.
accountant::MonthBook::Table expanded_month(const accountant::MonthBook::Table& records,
                                            const accountant::PerpetualTable& perpetuals, int year, int month) {
    accountant::MonthBook book;
    accountant::SilentNotices notices;
    book.hold(year, month, records);
    book.expand(perpetuals, notices);
    return book.records();
}

accountant::MonthBook::Table month_records(const platform::Files& files, int year, int month) {
    Reader reader(files);
    accountant::MonthBook book;
    book.load(reader.storage, year, month);
    return book.records();
}

accountant::MonthBook::Table expanded_month(const platform::Files& files, const accountant::PerpetualTable& perpetuals,
                                            int year, int month) {
    Reader reader(files);
    accountant::MonthBook book;
    accountant::SilentNotices notices;
    // The month's own records are loaded first, so that the expansion works on a book that already
    // holds them.
    book.load(reader.storage, year, month);
    book.expand(perpetuals, notices);
    return book.records();
}

// Runs in two passes: the old contents of every target are collected first, and only then does
// writing start. A failed write undoes the earlier ones and always ends in ImportFailed; a normal
// return means every image was written.
void write_all_or_none(platform::Files& files, const std::vector<FileImage>& images) {
    struct Before {
        std::string name;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    // Runs parallel to images: before[i] holds the old state of the file that images[i] replaces,
    // and empty bytes mean there was no file.
    std::vector<Before> before;
    using Target = platform::Files::Target;
    // The same target kind is used for writing and for putting back, so a restored file is reached
    // in the same way as it was replaced.
    const auto target = [&](std::size_t i) {
        return images[i].name.empty() ? Target::kFollowLinks : Target::kPlainFile;
    };
    for (const FileImage& image : images) {
        const std::string name = image.name.empty() ? platform::file_name_of(image.field) : image.name;
        try {
            before.push_back({name, whole_file(files, name)});
        } catch (const ImportFailed& e) {
            throw ImportFailed(std::string(e.what()) + "; nothing was imported, every file is as it was");
        }
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::optional<platform::Failure> failure = files.write(before[i].name, images[i].bytes, target(i));
        if (!failure) continue;
        std::vector<std::string> not_restored;
        // Counts down from the image before the failed one: if the third write fails, i is 2 and
        // files 1 and 0 are restored, in that order. The failed file itself is not touched.
        for (std::size_t k = i; k-- > 0;) {
            std::error_code ec;
            if (before[k].bytes) {
                // The result of this write is not looked at, because reading the file back below
                // decides whether it was restored.
                files.write(before[k].name, *before[k].bytes, target(k));
            } else if (!images[k].name.empty()) {
                files.remove(before[k].name);
            } else if (const auto found = files.find_in_data(before[k].name)) {
                // Removes the file under the name the folder search returned, which is why the
                // generated name is not used directly.
                std::filesystem::remove(files.data_dir() / *found, ec);
            }
            // What the file holds now, read back: the proof that it was put back.
            bool restored = false;
            try {
                // Both sides are optional: two empty ones mean that a new file is gone again,
                // otherwise the bytes must be equal. A file that cannot be read counts as not
                // restored.
                restored = whole_file(files, before[k].name) == before[k].bytes;
            } catch (const ImportFailed&) {
            }
            if (!restored) not_restored.push_back(before[k].name);
        }
        std::string message = before[i].name + ": " + failure->reason + "; nothing was imported";
        if (not_restored.empty()) throw ImportFailed(message + ", every file is as it was");
        std::string names;
        for (const std::string& n : not_restored) names += (names.empty() ? "" : ", ") + n;
        throw ImportFailed(
            before[i].name + ": " + failure->reason + "; the import was undone, but " + names +
            (not_restored.size() == 1 ? " could not be put back and holds" : " could not be put back and hold") +
            " the import");
    }
}

}  // namespace kelm::interchange
