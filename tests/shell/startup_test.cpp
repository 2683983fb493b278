// The start-up dialogue, the function menu, module switching and the exit sequence.
#include <gtest/gtest.h>

#include "support/session.h"

namespace kelm::test {
namespace {

TEST(StartUp, AsksForTheDateAndShowsTheFunctionMenu) {
    Session s;
    s.write_readable_config();
    s.start();
    EXPECT_EQ(s.text(13, 24, 13), "Press RETURN.") << s.dump();
    s.press(key::kEnter);
    EXPECT_NE(s.row(24).find("Enter Today's Date MM/DD/YY >> "), std::string::npos) << s.dump();
    s.type("3/15/85");
    s.press(key::kEnter);
    EXPECT_NE(s.row(24).find("Press I for introduction, or RETURN."), std::string::npos) << s.dump();
    s.press(key::kEnter);
    EXPECT_EQ(s.screen().columns(), 80);
    EXPECT_EQ(s.text(0, 21, 28), "Select Function 1 thru 4 >> ") << s.dump();
    EXPECT_EQ(s.text(0, 24, 40), "F1-TIME   F2-NOTES  F3-ROLDK  F4-CALC   ");
    EXPECT_EQ(s.text(40, 24, 14), "ESC-Leave Kelm");
    EXPECT_EQ(s.organiser().switchboard().today(), calendar::pack_date(1985, 3, 15));
    s.quit();
    EXPECT_EQ(s.exit_status(), 0);
}

}  // namespace
}  // namespace kelm::test
