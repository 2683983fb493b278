// SPDX-License-Identifier: MIT
#include "storage/journal.h"

#include <cerrno>

#include "platform/files.h"

namespace kelm::storage {

namespace {

// Turns changes into journal lines and back, and appends them to the journal file. journal_line
// and parse_journal are the two directions of one format, hex fields in which "-" and "=" keep
// "nothing" apart from "an empty text". journal_update only reads and builds the new text, while
// write_journal saves it; append_to_journal joins the two. A caller that must be able to undo its
// save uses them separately and keeps the earlier text from the update.
constexpr std::string_view kDigits = "0123456789abcdef";

void append_hex(std::string& out, const std::optional<std::string>& bytes) {
    if (!bytes) {
        out += '-';
        return;
    }
    if (bytes->empty()) out += '=';  // an empty text, which is not nothing
    for (char c : *bytes) {
        // Through unsigned char, a byte of 0x80 or more cannot become a negative index. The high
        // half goes first: 0x4b gives 4 and 11, written "4b".
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
}

int digit(char c) {
    // Only lower-case digits are found, as append_hex writes them; "4B" makes its field invalid.
    const std::size_t at = kDigits.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// A field of a line: "-" for nothing, "=" for an empty text, else hex digits.
bool parse_field(std::string_view field, std::optional<std::string>& out) {
    if (field == "-") return out.reset(), true;
    if (field == "=") return out.emplace(), true;
    // An empty text is written "=", so a field with no characters at all is damage, as is half a
    // byte.
    if (field.empty() || field.size() % 2 != 0) return false;
    std::string bytes;
    for (std::size_t i = 0; i < field.size(); i += 2) {
        const int high = digit(field[i]), low = digit(field[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    out = std::move(bytes);
    return true;
}

}  // namespace

std::string journal_line(const Change& change) {
    std::string line(1, static_cast<char>(change.kind));
    line += ' ';
    append_hex(line, change.before);
    line += ' ';
    append_hex(line, change.after);
    return line += '\n';
}

std::vector<Change> parse_journal(std::string_view text) {
    std::vector<Change> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // A line without its end was cut: it is not an entry.
        if (end == std::string_view::npos) break;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // The search starts at 2, past the kind and its space, and so finds the space between the
        // two fields. A further space would land in the second field and fail there as a digit.
        const std::size_t second = line.find(' ', 2);
        // The shortest line that can pass is "M - -", 5 characters; the size is tested first, so
        // line[1] is there to be read.
        if (line.size() < 5 || line[1] != ' ' || second == std::string_view::npos) continue;
        Change c;
        if (line[0] != 'M' && line[0] != 'P' && line[0] != 'C') continue;
        c.kind = static_cast<Change::Kind>(line[0]);
        if (!parse_field(line.substr(2, second - 2), c.before) || !parse_field(line.substr(second + 1), c.after))
            continue;
        // An entry with nothing on both sides records no change.
        if (!c.before && !c.after) continue;
        out.push_back(std::move(c));
    }
    return out;
}

platform::Expected<std::optional<JournalUpdate>> journal_update(const platform::Files& files,
                                                                const std::vector<Change>& changes) {
    using Status = platform::ReadResult::Status;
    if (changes.empty()) return std::optional<JournalUpdate>{};
    // Read with a size of 0, because only the presence of the sync state matters. One that is
    // there but cannot be read still counts as present.
    const platform::ReadResult state = files.read(std::string(kSyncStateName), 0);
    if (state.status == Status::kMissing) return std::optional<JournalUpdate>{};
    const platform::ReadResult old = files.read(std::string(kJournalName), kJournalLimit);
    if (old.status == Status::kUnreadable) return old.failure;
    // The limit is tested on the file before the append, so a journal just under it still takes
    // this whole batch and may end past it.
    if (old.file_size > kJournalLimit) return std::optional<JournalUpdate>{};
    JournalUpdate update;
    if (old.status == Status::kRead) update.before.emplace(old.bytes.begin(), old.bytes.end());
    std::string& text = update.after;
    text = update.before.value_or(std::string());
    // A cut last line (never written so, but a damaged file may hold one) would swallow the first new entry.
    if (!text.empty() && text.back() != '\n') text.resize(text.rfind('\n') + 1);
    for (const Change& c : changes) text += journal_line(c);
    return std::optional<JournalUpdate>{std::move(update)};
}

std::optional<platform::Failure> write_journal(platform::Files& files, std::string_view text) {
    return files.write(std::string(kJournalName),
                       std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                       platform::Files::Target::kPlainFile);
}

std::optional<platform::Failure> append_to_journal(platform::Files& files, const std::vector<Change>& changes) {
    platform::Expected<std::optional<JournalUpdate>> update = journal_update(files, changes);
    if (!update) return update.failure();
    // No update means the folder keeps no journal, which is a success with nothing to write.
    if (!*update) return std::nullopt;
    return write_journal(files, (*update)->after);
}

}  // namespace kelm::storage
