/*
 * Neither export reads its files argument: one returns empty text, the other zero, and the import
 * throws ImportFailed for every input.
 */
#include "interchange/ical.h"

#include "platform/files.h"

namespace kelm::interchange {

std::string export_ics(const platform::Files&) { return {}; }

int export_ics_vdir(const platform::Files&, const std::filesystem::path&) { return 0; }

ImportReport import_ics(platform::Files&, std::string_view, bool) {
    throw ImportFailed("iCalendar import is not built yet");
}

}  // namespace kelm::interchange
