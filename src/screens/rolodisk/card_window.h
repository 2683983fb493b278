// SPDX-License-Identifier: MIT
// The Rolodisk window's six rows: the card form as it shows, with control
// codes written as their glyphs so that none moves the cursor.
#pragma once

#include "console/console.h"
#include "model/rolodisk/card_form.h"

namespace kelm::rolodisk::screens {

// Draws the six fields from the bottom one up.
void show_card_form(console::Console& con, const CardForm& form);

// Shows a form character at the cursor and moves past it.
void put_form_character(console::Console& con, char c, bool highlighted);

}  // namespace kelm::rolodisk::screens
