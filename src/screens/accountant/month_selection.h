// SPDX-License-Identifier: MIT
// The month selection: nine months around the viewed month in a 3 x 3 grid.
#pragma once

#include "screens/accountant/desk.h"

namespace kelm::accountant::screens {

class MonthSelection {
public:
    explicit MonthSelection(BookDesk& desk) : m_desk(desk), m_con(desk.con) {}

    void open();
    // The grid, the viewed month highlighted in its middle.
    void draw_grid();

private:
    BookDesk& m_desk;
    console::Console& m_con;
};

}  // namespace kelm::accountant::screens
