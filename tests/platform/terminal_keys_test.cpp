// SPDX-License-Identifier: MIT
// Decoding what a terminal sends: key strings, text in UTF-8, and the bytes
// that are dropped without the keys after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal/keys.h"

namespace kelm::platform {
namespace {

const std::vector<KeyString> kKeys = {
    {"\033OP", key::kF1},   {"\033OR", key::kF3}, {"\033[[A", key::kF1}, {"\033[A", key::kUp},
    {"\033[11~", key::kF1}, {"\0331", key::kF1},  {"\033OA", key::kUp},  {"\033Oq", key::kEnd},
    {"\033Oq", '1'},  // a later string for the same bytes wins
};

// Every key of the bytes, decoded as if no more were coming.
std::vector<int> decode_all(std::string_view bytes) {
    const KeyDecoder decoder(kKeys);
    std::vector<int> keys;
    while (!bytes.empty()) {
        const KeyDecoder::Result r = decoder.next(bytes, true);
        if (r.key) keys.push_back(*r.key);
        if (r.used == 0) return {-1};  // would never end
        bytes.remove_prefix(r.used);
    }
    return keys;
}

TEST(KeyDecoder, KeysTextAndDroppedBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"key strings in a row", "\033OP\033[A\033[[A", {key::kF1, key::kUp, key::kF1}},
        {"box-drawing text is text, not F10 F6 F9", "─└├", {0xC4, 0xC0, 0xC3}},
        {"accented letters", "é\xc3\x89", {0x82, 0x90}},
        {"the glyph of DEL is its character, not Backspace", "⌂", {0x7F}},
        {"a character code page 437 lacks", "€a", {'a'}},
        {"a byte that starts nothing", "\xff" "a", {'a'}},
        {"a character cut short", "\xe2\x94" "a", {'a'}},
        {"a lone continuation byte", "\x80" "a", {'a'}},
        {"an overlong form", "\xc0\xaf" "a", {'a'}},
        {"a surrogate", "\xed\xa0\x80" "a", {'a'}},
        {"Esc alone", "\033", {key::kEsc}},
        {"Esc twice", "\033\033", {key::kEsc, key::kEsc}},
        {"Esc and at once a key", "\033\033OR", {key::kEsc, key::kF3}},
        {"Esc and at once an arrow", "\033\033[A", {key::kEsc, key::kUp}},
        {"Alt with a key of no use", "\033\033[1;3Aa", {'a'}},
        {"an unknown CSI sequence", "\033[99~a", {'a'}},
        {"an unknown SS3 sequence", "\033OZa", {'a'}},
        {"Alt with a letter", "\033xa", {'a'}},
        {"a sequence ended by a control byte", "\033[1\r", {13}},
        {"Alt with a digit", "\0331", {key::kF1}},
        {"a keypad string wins", "\033Oq", {'1'}},
        {"DEL and line feed", "\x7f\n", {key::kBackspace, key::kEnter}},
        {"control characters", "\003\032\t", {3, 26, 9}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_all(c.bytes), c.keys) << c.name;
}

// In an 8-bit locale typed text comes one byte a character: a Latin-1 é
// arrives as code page 437's, a character that code page lacks is dropped
// alone, and Alt with a letter is dropped whole.
TEST(KeyDecoder, EightBitTextArrivesAsCodePage437) {
    const CharacterSet latin1 = CharacterSet::eight_bit(
        [](char32_t ch) -> std::optional<std::uint8_t> {
            if (ch < 0x100) return static_cast<std::uint8_t>(ch);
            return std::nullopt;
        },
        [](std::uint8_t byte) -> std::optional<char32_t> { return byte; }, "", false);
    const KeyDecoder decoder(kKeys, latin1);
    std::vector<int> keys;
    for (std::string_view bytes = "caf\xE9\xA4!\033\xE9" "a\xC3\xA9"; !bytes.empty();) {
        const KeyDecoder::Result r = decoder.next(bytes, true);
        if (r.key) keys.push_back(*r.key);
        ASSERT_GT(r.used, 0u);
        bytes.remove_prefix(r.used);
    }
    // The bytes of a UTF-8 é are two Latin-1 characters, Ã and ©, of which code page 437 has none.
    EXPECT_EQ(keys, (std::vector<int>{'c', 'a', 'f', 0x82, '!', 'a'}));
}

// The start of what may be a longer key waits for more bytes, unless none will come.
TEST(KeyDecoder, ThePossibleStartOfALongerKeyWaits) {
    const KeyDecoder decoder(kKeys);
    for (const char* start : {"\033", "\033O", "\033[", "\033[1", "\033[[", "\033\033", "\033\033[", "\xe2\x94"}) {
        EXPECT_TRUE(decoder.next(start, false).incomplete) << start + 1;
        const KeyDecoder::Result final = decoder.next(start, true);
        EXPECT_FALSE(final.incomplete) << start + 1;
        EXPECT_GT(final.used, 0u) << start + 1;
    }
    EXPECT_FALSE(decoder.next("a", false).incomplete);
    EXPECT_EQ(decoder.next("\033OP", false).key, key::kF1);
}

}  // namespace
}  // namespace kelm::platform
