// SPDX-License-Identifier: MIT
// Code page 437: every byte's Unicode character, and the way back for typed text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelm::platform {

// The Unicode character shown for a screen byte (the control codes as glyphs).
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte of a typed character, or nothing when code page 437 has no such
// character; the glyphs of the control codes 1..31 give nothing, that of 127 gives 127.
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);

// Appends the character's UTF-8 encoding.
void append_utf8(std::string& out, char32_t ch);

// The bytes a UTF-8 character that begins with this byte takes (1 to 4), or
// 0 for a byte that begins none.
std::size_t utf8_length(std::uint8_t lead);

// The length of the UTF-8 sequence that starts at text[at], with its character
// in ch; 0 for one that is malformed, overlong, cut short or a surrogate.
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& ch);

}  // namespace kelm::platform
