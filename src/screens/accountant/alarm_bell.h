// SPDX-License-Identifier: MIT
// The alarm on the screen: while the program waits for a key at 80 columns,
// the message and the bell on the bottom line during the ten minutes before
// the alarm's item, until its time comes or a key silences it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "model/accountant/alarm.h"

namespace kelm::accountant::screens {

// Run by the key wait when the clock corner has been redrawn. The silencing
// key is read and thrown away, so it does not reach the waiting screen; a key
// typed while no message was shown is left for the screen. When it starts
// ringing, the command (if any) is started with the item's time and
// description as two more arguments, unless `claim` says that the warning
// was given already (by kelm remind); either way the message is shown.
void ring_alarm_if_due(console::Console& con, Alarm& alarm, const std::vector<std::string>& command,
                       const std::function<bool(const Record&)>& claim);

}  // namespace kelm::accountant::screens
