// SPDX-License-Identifier: MIT
// Key codes. A typed character is its code page 437 byte (0 to 255), so text
// never reads as a key; the keys without a character are numbered above that
// range, at 256 plus their old code (128 plus the keyboard scan code), and
// never type a character.
#pragma once

namespace kelm::key {

inline constexpr int kCtrlC = 3;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;

// A key without a character, from its keyboard scan code.
constexpr int from_scan_code(int scan) { return 0x180 + scan; }

inline constexpr int kF1 = from_scan_code(59);
inline constexpr int kF2 = from_scan_code(60);
inline constexpr int kF3 = from_scan_code(61);
inline constexpr int kF4 = from_scan_code(62);
inline constexpr int kF5 = from_scan_code(63);
inline constexpr int kF6 = from_scan_code(64);
inline constexpr int kF7 = from_scan_code(65);
inline constexpr int kF8 = from_scan_code(66);
inline constexpr int kF9 = from_scan_code(67);
inline constexpr int kF10 = from_scan_code(68);
inline constexpr int kHome = from_scan_code(71);
inline constexpr int kUp = from_scan_code(72);
inline constexpr int kPgUp = from_scan_code(73);
inline constexpr int kLeft = from_scan_code(75);
inline constexpr int kRight = from_scan_code(77);
inline constexpr int kEnd = from_scan_code(79);
inline constexpr int kDown = from_scan_code(80);
inline constexpr int kPgDn = from_scan_code(81);
inline constexpr int kIns = from_scan_code(82);
inline constexpr int kDel = from_scan_code(83);

constexpr bool is_function_key(int k) { return k >= kF1 && k <= kF10; }

// A key without a character.
constexpr bool is_special(int k) { return k >= 0x100; }

}  // namespace kelm::key
