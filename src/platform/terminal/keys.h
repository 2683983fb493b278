// SPDX-License-Identifier: MIT
// Turning the bytes a terminal sends into key codes: the terminal's key
// strings (from its description), text in the terminal's character set
// (UTF-8, or an 8-bit set) as code page 437 characters, and everything else
// dropped without taking the keys after it along.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/charset.h"

namespace kelm::platform {

struct KeyString {
    std::string bytes;  // starts with Esc
    int code;
};

class KeyDecoder {
public:
    // Later strings win over earlier ones with the same bytes. Text comes in the character set's bytes.
    explicit KeyDecoder(const std::vector<KeyString>& keys, CharacterSet charset = CharacterSet());

    struct Result {
        std::optional<int> key;   // nothing for bytes that are dropped
        std::size_t used = 0;     // bytes taken from the front
        bool incomplete = false;  // the bytes may be the start of a longer key
    };

    // Decodes the front of the bytes. Unless final (no more bytes will come
    // soon), bytes that may begin a longer key give incomplete and use nothing.
    Result next(std::string_view bytes, bool final) const;

private:
    Result escape(std::string_view bytes, bool final) const;
    // The longest key string the bytes start with, or none; proper_prefix
    // tells whether they are the beginning of a longer one.
    const KeyString* match(std::string_view bytes, bool& proper_prefix) const;
    static Result control_sequence(std::string_view bytes, std::size_t start, bool final);
    static Result utf8(std::string_view bytes, bool final);
    // A character from 0x80 up, in the terminal's character set.
    Result text(std::string_view bytes, bool final) const;

    std::vector<KeyString> m_keys;
    CharacterSet m_charset;
};

}  // namespace kelm::platform
