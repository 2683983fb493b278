// SPDX-License-Identifier: MIT
// The notepad buffer: the text format, fetching and storing the edit line, the
// capacity rules, and files that are too long, unterminated or random.
#include "model/notepad/buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kelm::notepad {
namespace {

// A buffer holding the given lines, loaded as a file would be.
NotepadBuffer with_lines(std::size_t capacity, const std::vector<std::string>& lines) {
    // Only the text of the lines is copied below. The NUL after each line and the empty string at
    // the end are bytes that clear() left at zero, so it must come before the copying.
    NotepadBuffer buf(capacity);
    buf.clear();
    auto area = buf.load_area();
    std::size_t at = 0;
    for (const std::string& line : lines) {
        std::copy(line.begin(), line.end(), area.begin() + static_cast<std::ptrdiff_t>(at));
        // Steps over the line and its NUL: "first" at 0 puts the next line at 6.
        at += line.size() + 1;
    }
    buf.adopt_loaded_text();
    return buf;
}

// Lines whose text has exactly the used length (with the terminator).
std::vector<std::string> lines_of_used_length(std::size_t used) {
    std::vector<std::string> lines;
    // One byte of the used length is the terminator; the rest is shared out among the lines.
    std::size_t left = used - 1;
    while (left > 0) {
        std::size_t take = std::min<std::size_t>(left, 40);
        // A remainder of 1 would hold a NUL without text, which reads as the terminator. With 41
        // left, take drops from 40 to 39 and the last 2 bytes become a line of one character. A
        // used length of 2 cannot be shared out this way.
        if (left - take == 1) --take;  // no line can be empty
        lines.push_back(std::string(take - 1, 'x'));
        left -= take;
    }
    return lines;
}

std::vector<std::string> lines_of(const NotepadBuffer& buf) {
    std::vector<std::string> lines;
    // The terminator is tested before each line is read, so an empty notepad gives no lines.
    for (std::size_t pos = 0; !buf.at_terminator(pos); pos = buf.next_line(pos))
        lines.emplace_back(buf.line_at(pos));
    return lines;
}

// Blanking first keeps the tail of an earlier, longer text out of the line. The text must not be
// longer than the edit line, as the copy does not check.
void set_edit_line(NotepadBuffer& buf, std::string_view text) {
    buf.blank_edit_line();
    std::copy(text.begin(), text.end(), buf.edit_line().begin());
}

// Gives the full width with its trailing blanks, so expected texts must be padded to 40
// characters.
std::string edit_text(const NotepadBuffer& buf) {
    return {buf.edit_line().begin(), buf.edit_line().begin() + NotepadBuffer::kLineWidth};
}

// Every line 1..40 characters of 32..255, the terminator in place, the file
// image inside the buffer.
void expect_sound(const NotepadBuffer& buf) {
    // The file image is the used bytes and two more, and those must lie within the buffer too. A
    // failing ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_LE(buf.used() + 2, buf.capacity());
    std::size_t pos = 0;
    while (!buf.at_terminator(pos)) {
        const std::string_view line = buf.line_at(pos);
        ASSERT_GE(line.size(), 1u);
        ASSERT_LE(line.size(), 40u);
        // The unsigned type matters: where char is signed, characters from 128 up would be
        // negative and fail the check.
        for (unsigned char c : line) ASSERT_GE(c, 32);
        pos = buf.next_line(pos);
    }
    // The walk stops on the terminator, which used() counts as well, hence the 1.
    EXPECT_EQ(pos + 1, buf.used());
}

TEST(NotepadBuffer, EmptyNotepadIsOneNulAndAThreeByteFile) {
    NotepadBuffer buf = with_lines(20000, {});
    // The terminator alone counts as used; the file adds its two bytes to make three.
    EXPECT_EQ(buf.used(), 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(buf.file_image().begin(), buf.file_image().end()),
              (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(NotepadBuffer, FetchTakesTheLineOutAndStoreTrimsItBack) {
    NotepadBuffer buf = with_lines(20000, {"first", "second", "third"});
    // "first" and its NUL take 6 bytes, so the current line is now "second" at 6.
    buf.set_current(buf.next_line(0));
    buf.fetch_edit_line();
    EXPECT_EQ(edit_text(buf), "second" + std::string(34, ' '));
    EXPECT_EQ(lines_of(buf), (std::vector<std::string>{"first", "third"}));
    // The text took 6 + 7 + 6 + 1 = 20 bytes, and taking out "second" with its NUL frees 7.
    EXPECT_EQ(buf.used(), 13u);
    // The freed bytes are zero, so the file's two extra bytes are too.
    EXPECT_EQ(buf.file_image().back(), 0);
    EXPECT_EQ(buf.store_edit_line(), NotepadBuffer::Store::kStored);
    EXPECT_EQ(lines_of(buf), (std::vector<std::string>{"first", "second", "third"}));
    // Storing leaves the current position on the line just put back, not on the one after it.
    EXPECT_EQ(buf.current(), 6u);
}

// Only trailing blanks go; those in front and between words belong to the text. A wholly blank
// line must keep one, because an empty string would end the notepad there.
TEST(NotepadBuffer, StoredLineIsTrimmedToItsLastNonBlank) {
    struct Case {
        std::string edit;
        std::string stored;
    } cases[] = {
        {"", " "},  // a blank line keeps one blank
        {"a", "a"},
        {"  x   ", "  x"},
        {"word  with  gaps       ", "word  with  gaps"},
        {std::string(39, ' ') + "z", std::string(39, ' ') + "z"},
        {std::string(40, 'q'), std::string(40, 'q')},
    };
    for (const Case& c : cases) {
        NotepadBuffer buf = with_lines(20000, {"after"});
        set_edit_line(buf, c.edit);
        buf.store_edit_line();
        // The stored line comes before "after" because a freshly loaded buffer has its first line
        // as the current one.
        EXPECT_EQ(lines_of(buf), (std::vector<std::string>{c.stored, "after"})) << "edit line '" << c.edit << "'";
    }
}

TEST(NotepadBuffer, FetchAtTheTerminatorGivesBlanksAndKeepsTheText) {
    NotepadBuffer buf = with_lines(20000, {"only"});
    // Steps past the only line, to the terminator at 5.
    buf.set_current(buf.next_line(0));
    buf.fetch_edit_line();
    EXPECT_EQ(edit_text(buf), std::string(40, ' '));
    // Nothing was taken out: "only", its NUL and the terminator still make 6.
    EXPECT_EQ(buf.used(), 6u);
    buf.store_edit_line();
    EXPECT_EQ(lines_of(buf), (std::vector<std::string>{"only", " "}));
}

// Refusal depends on the length before the store: 19799 still takes the line and ends at 19802,
// while 19800 does not. The almost-full notice depends on what is free afterwards: 17497 + 3
// leaves 2500 and gives none, one byte more leaves 2499 and does.
TEST(NotepadBuffer, CapacityRulesAtTheirBoundaries) {
    using Store = NotepadBuffer::Store;
    struct Case {
        std::size_t used;  // before the store, without the edit line
        Store result;
    } cases[] = {
        {17000, Store::kStored},
        {17497, Store::kStored},            // 2500 free after storing "ab"
        {17498, Store::kStoredAlmostFull},  // 2499 free after it
        {19799, Store::kStoredAlmostFull},
        {19800, Store::kRefused},
        {19900, Store::kRefused},
    };
    for (const Case& c : cases) {
        NotepadBuffer buf = with_lines(20000, lines_of_used_length(c.used));
        // Makes sure the load kept the filler whole; otherwise the boundary would be tested at
        // another length.
        ASSERT_EQ(buf.used(), c.used);
        set_edit_line(buf, "ab");
        EXPECT_EQ(buf.store_edit_line(), c.result) << "used " << c.used;
        // "ab" takes 3 bytes with its NUL, and a refusal must leave the text as it was.
        EXPECT_EQ(buf.used(), c.used + (c.result == Store::kRefused ? 0 : 3)) << "used " << c.used;
    }
}

TEST(NotepadBuffer, RefusedLineStillFitsTheReserve) {
    NotepadBuffer buf = with_lines(20000, lines_of_used_length(19900));
    set_edit_line(buf, std::string(40, 'k'));
    ASSERT_EQ(buf.store_edit_line(), NotepadBuffer::Store::kRefused);
    // A refused line stays in the edit line, so it can still be stored in another way.
    EXPECT_EQ(edit_text(buf), std::string(40, 'k'));
    // 19900 + 41 = 19941 bytes, well inside the buffer though past the normal limit.
    EXPECT_TRUE(buf.store_edit_line_in_reserve());
    EXPECT_EQ(buf.line_at(0), std::string(40, 'k'));
    expect_sound(buf);
}

TEST(NotepadBuffer, LastResortStoreNeverPassesTheBuffer) {
    // A full line brings this to 19957 + 41 = 19998, and the two bytes of the file image end
    // exactly at 20000.
    NotepadBuffer buf = with_lines(20000, lines_of_used_length(19957));  // the most kept whole
    set_edit_line(buf, std::string(40, 'k'));
    EXPECT_FALSE(buf.store_edit_line_in_reserve());
    buf.store_edit_line_at_any_cost();
    EXPECT_EQ(buf.line_at(0), std::string(40, 'k'));
    expect_sound(buf);
}

TEST(NotepadBuffer, LinesAreWalkedBothWays) {
    // The lines start at 0, 2 and 5, the terminator is at 9, and used() is 10.
    NotepadBuffer buf = with_lines(20000, {"a", "bb", "ccc"});
    EXPECT_EQ(buf.last_line(), 5u);
    EXPECT_EQ(buf.previous_line(5), 2u);
    EXPECT_EQ(buf.previous_line(2), 0u);
    // Line numbers count from 0, so the terminator after three lines is number 3.
    EXPECT_EQ(buf.line_number(buf.used() - 1), 3);
    EXPECT_EQ(buf.line_start(2), 5u);
    // This 9 is a line number, not a position: any number past the last line leads to the
    // terminator.
    EXPECT_EQ(buf.line_start(9), buf.used() - 1);
    EXPECT_EQ(with_lines(20000, {}).last_line(), 0u);
}

TEST(NotepadBuffer, InsertAndDeleteACharacterInTheEditLine) {
    NotepadBuffer buf(20000);
    set_edit_line(buf, "abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    // The line keeps its width, so the blank pushes the final "D" out for good.
    buf.insert_blank(2);
    EXPECT_EQ(edit_text(buf), "ab cdefghijklmnopqrstuvwxyz0123456789ABC");
    buf.delete_character(0);
    // Each deletion moves the rest left and fills the end with a blank, hence two blanks there.
    buf.delete_character(0);
    EXPECT_EQ(edit_text(buf), " cdefghijklmnopqrstuvwxyz0123456789ABC  ");
}

// Files that are not what the notepad writes.
NotepadBuffer loaded_from(std::size_t capacity, const std::vector<std::uint8_t>& file) {
    NotepadBuffer buf(capacity);
    // A file shorter than the area leaves the bytes after it as clear() set them, and a last line
    // without a NUL ends there.
    buf.clear();
    auto area = buf.load_area();
    std::copy_n(file.begin(), std::min(file.size(), area.size()), area.begin());  // cut as the file layer does
    buf.adopt_loaded_text();
    return buf;
}

// Takes a view with its length, as a plain literal would stop at the first NUL inside it.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(NotepadLoad, DamagedFilesLoadSoundWithTheirText) {
    // Control characters are replaced one for one, and the blanks they leave at the end of a line
    // stay: the six bytes of "a\tb\r\n\x1a" become "a b" and three blanks. Loading does not trim
    // as storing does.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::vector<std::string> lines;
    } cases[] = {
        {"no terminating empty string", bytes(std::string_view("one\0two\0", 8)), {"one", "two"}},
        {"last line unterminated", bytes(std::string_view("one\0two", 7)), {"one", "two"}},
        {"a line of 90 characters is split, nothing lost",
         bytes(std::string(40, 'a') + std::string(40, 'b') + "cccccccccc"),
         {std::string(40, 'a'), std::string(40, 'b'), "cccccccccc"}},
        {"control characters become blanks", bytes(std::string_view("a\tb\r\n\x1a", 6)), {"a b   "}},
        {"bytes after the terminator are ignored", bytes(std::string_view("x\0\0garbage", 10)), {"x"}},
    };
    for (const Case& c : cases) {
        NotepadBuffer buf = loaded_from(20000, c.file);
        expect_sound(buf);
        EXPECT_EQ(lines_of(buf), c.lines) << c.what;
    }
}

TEST(NotepadLoad, OversizedFileIsCutAtALineLeavingRoomToWork) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"no NUL at all", std::vector<std::uint8_t>(30000, 'a')},
        {"lines without an end", [] {
             std::vector<std::uint8_t> f;
             while (f.size() < 25000) f.insert(f.end(), {'l', 'i', 'n', 'e', 0});
             return f;
         }()},
        {"terminated, but without room for the two bytes after it", [] {
             // The lines reach 19995 and "abc" with its NUL 19999, so the terminator would be the
             // last byte and the image would need 20002.
             std::vector<std::uint8_t> f;
             while (f.size() < 19995) f.insert(f.end(), {'l', 'i', 'n', 'e', 0});
             f.insert(f.end(), {'a', 'b', 'c', 0});
             return f;
         }()},
    };
    for (const Case& c : cases) {
        NotepadBuffer buf = loaded_from(20000, c.file);
        expect_sound(buf);
        EXPECT_LE(buf.used(), 20000u - 241) << c.what;
        // The longest line takes 41 bytes with its NUL, so a cut at a line end gives up less than
        // that below the limit of 19759.
        EXPECT_GT(buf.used(), 20000u - 241 - 41) << c.what;  // as much as fits
        // Goes to the terminator, where fetching gives a blank line and removes no text.
        buf.set_current(buf.next_line(buf.last_line()));
        buf.fetch_edit_line();
        std::fill_n(buf.edit_line().begin(), 40, 'w');
        // A full line starts from at most 19759, below the 19800 at which storing is refused.
        EXPECT_NE(buf.store_edit_line(), NotepadBuffer::Store::kRefused) << c.what;
    }
}

// All that the editor can make is read back whole: a text that leaves the
// two bytes after it within the buffer.
TEST(NotepadLoad, ATextEndingTwoBytesBeforeTheEndIsKeptWhole) {
    std::vector<std::uint8_t> f;
    while (f.size() < 19995) f.insert(f.end(), {'l', 'i', 'n', 'e', 0});
    f.insert(f.end(), {'a', 0, 0, 0, 0});
    ASSERT_EQ(f.size(), 20000u);
    NotepadBuffer buf = loaded_from(20000, f);
    expect_sound(buf);
    // 3999 lines of 5 bytes, "a" with its NUL and the terminator: 19995 + 2 + 1. With two more
    // bytes the image fills the buffer exactly.
    EXPECT_EQ(buf.used(), 19998u);
    EXPECT_EQ(std::vector<std::uint8_t>(buf.file_image().begin(), buf.file_image().end()), f);
}

TEST(NotepadLoad, RandomBytesNeverBreakTheText) {
    // A fixed seed gives the same files on each run, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        // Two rounds in three give 0 to 1199 bytes, on either side of the 1000-byte buffer; the
        // third adds 2000 and is always too long.
        std::vector<std::uint8_t> file(rng() % 1200 + (round % 3 == 0 ? 2000 : 0));
        // Mostly text with a few NULs and control bytes, so lines form.
        for (auto& b : file) {
            const unsigned r = rng() % 100;
            // About 3 in 100 bytes are NUL and 5 in 100 come from 0 to 31; the rest are 32 to 255.
            b = r < 3 ? 0 : r < 8 ? static_cast<std::uint8_t>(rng() % 32) : static_cast<std::uint8_t>(32 + rng() % 224);
        }
        NotepadBuffer buf = loaded_from(1000, file);
        expect_sound(buf);
    }
}

}  // namespace
}  // namespace kelm::notepad
