// SPDX-License-Identifier: MIT
// The exit statuses of Kelm's programs, the same for all of them.
#pragma once

namespace kelm::platform::exit_status {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;      // a file could not be read or written, or bad input
inline constexpr int kUsage = 2;       // an unknown option or a wrong argument
inline constexpr int kFolderBusy = 3;  // another Kelm holds the data folder
inline constexpr int kInternal = 70;   // the program could not run at all (a helper missing, a crash)
inline constexpr int kBySignal = 128;  // plus the signal's number: ended by it, as a shell reports one

}  // namespace kelm::platform::exit_status
