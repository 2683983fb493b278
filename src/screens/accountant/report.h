// SPDX-License-Identifier: MIT
// Reports: the dialog that sets the filter, and the items of the loaded month
// that pass it, in date and time order, seven a page on the screen or fifty a
// sheet on the printer, ended by the total of their amounts.
#pragma once

#include "model/accountant/report.h"
#include "screens/accountant/desk.h"

namespace kelm::accountant::screens {

class Report {
public:
    explicit Report(BookDesk& desk) : m_desk(desk), m_con(desk.con) {}

    // Asks kind, status, business and tax, the day range and where to list;
    // every other key means "both", "not given" or "the screen".
    void dialog();
    // Sorts the month book and lists the items that pass the filter, page by
    // page; on the screen each page waits for a key, and Esc stops.
    void run();

    const ReportFilter& filter() const { return m_filter; }

private:
    // The heading of page n; a day range given fills in its missing bound.
    void print_heading(int n);
    void print_item(const Record& r);

    BookDesk& m_desk;
    console::Console& m_con;
    ReportFilter m_filter;
};

}  // namespace kelm::accountant::screens
