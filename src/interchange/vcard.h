// SPDX-License-Identifier: MIT
// The cards as vCard 3.0 (RFC 2426) and back. FN is the first line, N a
// guess at it, TEL and EMAIL the lines that plainly are a number or an
// address; X-KELM-LINE1..6 keep all six lines, so a card comes back exactly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interchange/import_report.h"

namespace kelm::interchange {

// One VCARD of a card text (code page 437, six lines joined by line feeds),
// under its own UID or the one given.
std::string vcard_of_card(std::string_view card_text, const std::string& uid = {});
// Every card in order, identical ones under UIDs of their own.
std::string vcards_of(const std::vector<std::string>& card_texts);

// The card texts of a vCard file; a card without X-KELM lines is built from
// its name, organisation, address, numbers, addresses and note. Throws
// ImportFailed when the text is not a sound vCard file.
std::vector<std::string> read_vcards(std::string_view text, ImportReport& report);

}  // namespace kelm::interchange
