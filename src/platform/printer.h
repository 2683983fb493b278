// SPDX-License-Identifier: MIT
// Where listings go: appended to PRINTER.TXT in the organiser's character set
// with CR LF and form feeds, or given to a print command as UTF-8 text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace kelm::platform {

// Appends to PRINTER.TXT in the folder. The file is opened without blocking
// and written only when it is a plain file or missing (a named pipe with no
// reader or a folder in its place is refused). Nothing when written, else why not.
std::optional<Failure> append_to_printer_file(const std::filesystem::path& folder, std::string_view bytes);

// Text in the organiser's character set as other programs read it: UTF-8,
// LF line ends, form feeds kept (listings, the alarm command's arguments).
std::string text_as_utf8(std::string_view listing);

}  // namespace kelm::platform
