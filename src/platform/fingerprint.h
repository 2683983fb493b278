// SPDX-License-Identifier: MIT
// A short fingerprint of a text: FNV-1a over its bytes, as sixteen
// hexadecimal digits. Stable across runs and machines, so it may name a
// card or stand for a content in the sync's state; not for secrets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kelm::platform {

inline std::string fingerprint(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

}  // namespace kelm::platform
