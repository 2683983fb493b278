// SPDX-License-Identifier: MIT
// The version the programs report for --version, given by the build.
#pragma once

#ifndef KELM_VERSION
#define KELM_VERSION "unknown"
#endif

namespace kelm::cli {

inline constexpr const char* kVersion = KELM_VERSION;

}  // namespace kelm::cli
