// SPDX-License-Identifier: MIT
// The tape buffer: newest-first lines, the 976-byte rule, the file image, and
// damaged CALC files taken without an overrun.
#include "model/calculator/tape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelm::calculator {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A tape loaded from file bytes, cut at the buffer's size as the loader does.
Tape loaded(const Bytes& file) {
    // The bytes go straight into the buffer, so take_loaded() has to run before the tape is read:
    // it settles used() and puts in an end mark where the file had none.
    Tape tape;
    const std::size_t n = std::min(file.size(), Tape::kCapacity);
    std::copy_n(file.begin(), n, tape.buffer().begin());
    tape.take_loaded();
    return tape;
}

// Takes begin and end from two separate calls, which works only because both look at the same
// bytes inside the tape.
Bytes image(const Tape& tape) { return Bytes(tape.file_image().begin(), tape.file_image().end()); }

TEST(CalculatorTape, FileImageEndsOneByteAfterTheEndMark) {
    Tape tape;
    EXPECT_EQ(image(tape), (Bytes{26, 0}));
    tape.add_line("5+");
    tape.add_line("3=");
    // The literal is split after the first NUL because "\05" would be read as one octal escape.
    // The length 8 is given since the text holds NULs.
    EXPECT_EQ(image(tape), bytes_of(std::string("3=\0" "5+\0\x1a\0", 8)));
    // Each line counts with its NUL, 3 + 3; the end mark and the byte after it are not counted.
    EXPECT_EQ(tape.used(), 6u);
    tape.tear();
    EXPECT_EQ(tape.file_image().size(), 2u);
    EXPECT_TRUE(tape.lines().empty());
}

TEST(CalculatorTape, AddingToA980ByteTapeDropsTheOldestLinesDownTo976) {
    std::string file;
    for (int i = 0; i < 74; ++i) file += std::string("123456789012") + '\0';  // 962 bytes
    file += std::string("1234567890123") + '\0';                            // 976
    // Two lines of 2 bytes each, the ones that must go to get from 980 to 976.
    file += std::string("+\0-\0", 4);                                        // 980, oldest last
    file += '\x1a';
    Tape tape = loaded(bytes_of(file));
    ASSERT_EQ(tape.used(), 980u);

    tape.add_line("7=");
    const auto lines = tape.lines();
    // The limit is applied before the new line goes in, so the tape may end above 976: 980 - 4 + 3
    // = 979.
    EXPECT_EQ(tape.used(), 976u + 3);
    // 74 + 1 + 2 lines were loaded, two were dropped and one was added.
    EXPECT_EQ(lines.size(), 76u);
    EXPECT_EQ(lines.front(), "7=");
    EXPECT_EQ(lines.back(), "1234567890123");
    EXPECT_EQ(image(tape)[tape.used()], 26);
}

TEST(CalculatorTape, LongRunsNeverExceedTheBuffer) {
    Tape tape;
    for (int i = 0; i < 500; ++i) {
        tape.add_line(i % 2 ? " ------------" : "1+");
        // The longest line here is 13 characters and a NUL, so a tape at the limit grows to 976 +
        // 14 = 990 at most.
        ASSERT_LE(tape.used(), 990u);
    }
    EXPECT_EQ(tape.lines().front(), " ------------");
}

TEST(CalculatorTape, DamagedFilesKeepAnEndMarkWithinTheBuffer) {
    const auto repeat = [](std::string_view piece, std::size_t size) {
        std::string s;
        while (s.size() < size) s += piece;
        return bytes_of(s.substr(0, size));
    };
    // Without a usable end mark the tape keeps the whole lines that fit in 976 bytes: 244 lines of
    // 4, 122 of 8, but 325 of 3, which is 975. A single line that never ends leaves nothing to
    // keep. A mark at 990 is accepted as it stands.
    const struct {
        const char* name;
        Bytes file;
        std::size_t used;
    } cases[] = {
        {"no end mark", repeat(std::string("abc\0", 4), 1000), 976},
        {"longer than the buffer", repeat(std::string("abcdefg\0", 8), 3000), 976},
        {"end mark past the buffer", [&] { Bytes b = repeat(std::string("ab\0", 3), 1200); b[1100] = 26; return b; }(), 975},
        {"end mark beyond what a tape holds", [&] { Bytes b = repeat(std::string("ab\0", 3), 1000); b[995] = 26; return b; }(), 975},
        {"one endless line", repeat("x", 1000), 0},
        {"end mark where the system writes one", [&] { Bytes b = repeat(std::string("ab\0", 3), 990); b.push_back(26); return b; }(), 990},
        {"last line without its NUL", bytes_of(std::string("ab\0cd\x1a", 6)), 5},
        {"short tape without an end mark", bytes_of(std::string("12.00+\0", 7)), 7},
        {"short tape without a mark or a last NUL", bytes_of("12.00+"), 7},
        {"empty file", Bytes{}, 0},
        {"two zero bytes", Bytes{0, 0}, 0},
    };
    for (const auto& c : cases) {
        Tape tape = loaded(c.file);
        EXPECT_EQ(tape.used(), c.used) << c.name;
        const Bytes img = image(tape);
        ASSERT_EQ(img.size(), c.used + 2) << c.name;
        EXPECT_EQ(img[c.used], 26) << c.name;
        tape.add_line("1+");  // must stay within the buffer
        EXPECT_EQ(tape.lines().front(), "1+") << c.name;
    }
    // The views point into the temporary tape, which lives until the comparison is done.
    EXPECT_EQ(loaded(bytes_of(std::string("ab\0cd\x1a", 6))).lines(), (std::vector<std::string_view>{"ab", "cd"}));
}

}  // namespace
}  // namespace kelm::calculator
