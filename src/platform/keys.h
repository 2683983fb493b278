// Key codes: ordinary keys give their character code, keys without a
// character give 128 plus their keyboard scan code.
#pragma once

namespace kelm::key {

inline constexpr int kCtrlC = 3;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kF1 = 187;
inline constexpr int kF2 = 188;
inline constexpr int kF3 = 189;
inline constexpr int kF4 = 190;
inline constexpr int kF5 = 191;
inline constexpr int kF6 = 192;
inline constexpr int kF7 = 193;
inline constexpr int kF8 = 194;
inline constexpr int kF9 = 195;
inline constexpr int kF10 = 196;
inline constexpr int kHome = 199;
inline constexpr int kUp = 200;
inline constexpr int kPgUp = 201;
inline constexpr int kLeft = 203;
inline constexpr int kRight = 205;
inline constexpr int kEnd = 207;
inline constexpr int kDown = 208;
inline constexpr int kPgDn = 209;
inline constexpr int kIns = 210;
inline constexpr int kDel = 211;

constexpr bool is_function_key(int k) { return k >= kF1 && k <= kF10; }

}  // namespace kelm::key
