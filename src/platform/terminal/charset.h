// SPDX-License-Identifier: MIT
// The characters the terminal is sent and sends back: UTF-8 where the locale
// is UTF-8; otherwise the locale's own 8-bit character set, with the box and
// line characters it lacks drawn through the terminal's line-drawing set
// (terminfo's acsc, switched to by smacs and back by rmacs) and a plain ASCII
// stand-in for a character neither has.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelm::platform {

// How one screen byte is sent.
struct Glyph {
    std::string bytes;
    bool line_drawing = false;  // sent with the line-drawing set selected
};

class CharacterSet {
public:
    // UTF-8 both ways.
    CharacterSet();

    // The byte of a character in an 8-bit set, or nothing where it has none;
    // and the character of a byte.
    using ByteOf = std::function<std::optional<std::uint8_t>(char32_t)>;
    using CharOf = std::function<std::optional<char32_t>(std::uint8_t)>;
    // An 8-bit set, with the terminal's line-drawing pairs (acsc; empty where
    // it has none). Where the terminal has no string to select the
    // line-drawing set, its characters are sent as they are.
    static CharacterSet eight_bit(const ByteOf& byte_of, const CharOf& char_of, std::string_view acsc,
                                  bool selects_line_drawing);

    const Glyph& glyph(std::uint8_t cp437) const { return m_glyphs[cp437]; }
    bool is_utf8() const { return m_utf8; }
    // Whether any glyph needs the line-drawing set selected.
    bool uses_line_drawing() const { return m_line_drawing; }
    // A typed byte of an 8-bit set from 0x80 up, as its code page 437 byte;
    // nothing where that has no such character.
    std::optional<std::uint8_t> typed(std::uint8_t byte) const;

private:
    std::array<Glyph, 256> m_glyphs;
    std::array<std::int16_t, 128> m_typed{};  // -1: none
    bool m_utf8 = true;
    bool m_line_drawing = false;
};

// The set of the locale's character type as the program has set it: UTF-8
// when that is UTF-8 (or of characters longer than a byte, which is not
// served otherwise), else its 8-bit set.
CharacterSet locale_character_set(std::string_view acsc, bool selects_line_drawing);

}  // namespace kelm::platform
