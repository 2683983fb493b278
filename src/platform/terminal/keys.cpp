// SPDX-License-Identifier: MIT
#include "platform/terminal/keys.h"

#include <utility>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace kelm::platform {

namespace {

constexpr char kEscByte = '\033';

KeyDecoder::Result incomplete() { return {std::nullopt, 0, true}; }
KeyDecoder::Result dropped(std::size_t bytes) { return {std::nullopt, bytes, false}; }

}  // namespace

KeyDecoder::KeyDecoder(const std::vector<KeyString>& keys, CharacterSet charset) : m_charset(std::move(charset)) {
    for (const KeyString& k : keys) {
        if (k.bytes.size() < 2 || k.bytes[0] != kEscByte) continue;
        bool replaced = false;
        for (KeyString& known : m_keys) {
            if (known.bytes == k.bytes) {
                known.code = k.code;
                replaced = true;
            }
        }
        if (!replaced) m_keys.push_back(k);
    }
}

KeyDecoder::Result KeyDecoder::next(std::string_view bytes, bool final) const {
    if (bytes.empty()) return {};
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == kEscByte) return escape(bytes, final);
    if (first == 127) return {key::kBackspace, 1};
    if (first == '\n') return {key::kEnter, 1};
    if (first < 0x80) return {first, 1};
    return text(bytes, final);
}

KeyDecoder::Result KeyDecoder::text(std::string_view bytes, bool final) const {
    if (m_charset.is_utf8()) return utf8(bytes, final);
    if (const auto byte = m_charset.typed(static_cast<std::uint8_t>(bytes[0]))) return {*byte, 1};
    return dropped(1);
}

const KeyString* KeyDecoder::match(std::string_view bytes, bool& proper_prefix) const {
    const KeyString* best = nullptr;
    proper_prefix = false;
    for (const KeyString& k : m_keys) {
        if (k.bytes.size() > bytes.size()) {
            if (k.bytes.starts_with(bytes)) proper_prefix = true;
        } else if (bytes.starts_with(k.bytes) && (!best || k.bytes.size() > best->bytes.size())) {
            best = &k;
        }
    }
    return best;
}

// An Esc: a key string of the terminal; alone, the Esc key; followed at once
// by a key, Esc and then that key; otherwise the start of a sequence of a key
// this program has no use for (a CSI or SS3 sequence, or Alt with a key),
// dropped whole.
KeyDecoder::Result KeyDecoder::escape(std::string_view bytes, bool final) const {
    bool longer = false;
    const KeyString* k = match(bytes, longer);
    if (longer && !final) return incomplete();
    if (k) return {k->code, k->bytes.size()};
    if (bytes.size() == 1) return final ? Result{key::kEsc, 1} : incomplete();
    const char second = bytes[1];
    if (second == kEscByte) {
        const std::string_view rest = bytes.substr(1);
        bool rest_longer = false;
        const KeyString* after = match(rest, rest_longer);
        if (rest_longer && !final) return incomplete();
        if (after || rest.size() == 1 || rest[1] == kEscByte) return {key::kEsc, 1};
        // Alt with a key that has no use here: both dropped.
        const Result r = escape(rest, final);
        if (r.incomplete) return r;
        return dropped(1 + r.used);
    }
    if (second == '[') return control_sequence(bytes, 2, final);
    if (second == 'O') {
        if (bytes.size() < 3) return final ? dropped(bytes.size()) : incomplete();
        return dropped(3);
    }
    if (static_cast<unsigned char>(second) < 0x80) return dropped(2);
    const Result r = text(bytes.substr(1), final);
    if (r.incomplete) return r;
    return dropped(1 + r.used);
}

// Parameter and intermediate bytes up to a final byte; the Linux console's
// function keys put a second '[' before theirs. A byte that cannot belong to
// the sequence ends it and is left for the next key.
KeyDecoder::Result KeyDecoder::control_sequence(std::string_view bytes, std::size_t start, bool final) {
    std::size_t i = start;
    if (i < bytes.size() && bytes[i] == '[') ++i;
    for (int count = 0; i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x3F && count < 32; ++count) ++i;
    if (i == bytes.size()) return final ? dropped(i) : incomplete();
    if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) ++i;
    return dropped(i);
}

// A UTF-8 character as its code page 437 byte; a character that code page
// does not have is dropped, and so is a byte that is not valid UTF-8, alone.
// A character whose first bytes have come waits for the rest.
KeyDecoder::Result KeyDecoder::utf8(std::string_view bytes, bool final) {
    char32_t ch = 0;
    if (const std::size_t length = decode_utf8(bytes, 0, ch)) {
        if (const std::optional<std::uint8_t> byte = unicode_to_cp437(ch)) return {*byte, length};
        return dropped(length);
    }
    if (!final && bytes.size() < utf8_length(static_cast<unsigned char>(bytes[0]))) {
        bool continues = true;
        for (const char b : bytes.substr(1)) continues = continues && (static_cast<unsigned char>(b) >> 6) == 2;
        if (continues) return incomplete();
    }
    return dropped(1);
}

}  // namespace kelm::platform
