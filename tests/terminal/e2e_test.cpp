// One main path through every module in a real terminal, then a second run in
// the same data folder that finds everything as it was left.
#include <gtest/gtest.h>

#include "terminal/pty_harness.h"

namespace kelm::test {
namespace {

struct Layout {
    const char* term;
    int columns;
};

class EndToEnd : public ::testing::TestWithParam<Layout> {
protected:
    PtyHarness::Options options(const std::filesystem::path& dir = {}) const {
        PtyHarness::Options o;
        o.term = GetParam().term;
        o.cols = GetParam().columns;
        o.config = readable_config(GetParam().columns);
        o.data_dir = dir;
        return o;
    }
};

void back_to_menu(PtyHarness& t) {
    for (int i = 0; i < 4 && t.dump().find("Select Function 1 thru 4 >> ") == std::string::npos; ++i) {
        t.send("\033");
        t.wait_quiet();
    }
    ASSERT_NE(t.dump().find("Select Function 1 thru 4 >> "), std::string::npos) << t.dump();
}

TEST_P(EndToEnd, EveryModuleKeepsWhatWasEnteredAcrossARestart) {
    PtyHarness first(options());  // owns the data folder for both runs
    ASSERT_TRUE(first.start_at_menu()) << first.dump();
    PtyHarness& t = first;

    // An appointment on the viewed day, without a time so that no alarm rings.
    t.send_key("kf1");
    ASSERT_TRUE(t.answer("Select Month >> ", "\r")) << t.dump();
    ASSERT_TRUE(t.answer("Select Day >> ", "\r")) << t.dump();
    ASSERT_TRUE(t.answer("Enter Option >> ", "")) << t.dump();
    t.send_key("kf5");
    ASSERT_TRUE(t.answer("Time >> ", "\r")) << t.dump();
    ASSERT_TRUE(t.answer("Amount >> ", "12.50\r")) << t.dump();
    ASSERT_TRUE(t.answer("Obligation/Appointment >> ", "a")) << t.dump();
    ASSERT_TRUE(t.answer("Personal/Business >> ", "p")) << t.dump();
    ASSERT_TRUE(t.answer("Description", "Dentist visit\r")) << t.dump();
    ASSERT_TRUE(t.wait_for_text("Enter Option >> ")) << t.dump();
    back_to_menu(t);

    // A note.
    t.press("kf2");
    t.type("Buy milk");
    ASSERT_TRUE(t.wait_for_text("Buy milk")) << t.dump();
    back_to_menu(t);

    // A card.
    t.press("kf3");
    ASSERT_TRUE(t.answer("Rolodisk Function >> ", "")) << t.dump();
    t.send_key("kf5");
    ASSERT_TRUE(t.answer("Press ESC to store name.", "Smith, John\r12 Elm St")) << t.dump();
    ASSERT_TRUE(t.wait_for_text("12 Elm St")) << t.dump();
    t.send("\033");
    ASSERT_TRUE(t.wait_for_text("Rolodisk Function >> ")) << t.dump();
    back_to_menu(t);

    // A sum on the calculator.
    t.press("kf4");
    ASSERT_TRUE(t.answer("*CALCULATOR*", "12+30+=")) << t.dump();
    ASSERT_TRUE(t.wait_for_text("42.00")) << t.dump();
    back_to_menu(t);

    t.send("\033");
    ASSERT_EQ(t.wait_exit(), 0) << t.dump();

    PtyHarness second(options(first.data_dir()));
    ASSERT_TRUE(second.start_at_menu()) << second.dump();
    second.press("kf2");
    for (const char* kept : {"Buy milk", "Smith, John", "12 Elm St", "42.00"})
        EXPECT_NE(second.dump().find(kept), std::string::npos) << kept << "\n" << second.dump();
    back_to_menu(second);
    second.send_key("kf1");
    ASSERT_TRUE(second.answer("Select Month >> ", "\r")) << second.dump();
    ASSERT_TRUE(second.answer("Select Day >> ", "\r")) << second.dump();
    ASSERT_TRUE(second.wait_for_text("Dentist visit")) << second.dump();
    EXPECT_NE(second.dump().find("12.50"), std::string::npos) << second.dump();
    back_to_menu(second);
    second.send("\033");
    EXPECT_EQ(second.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EndToEnd,
                         ::testing::Values(Layout{"xterm-256color", 80}, Layout{"screen-256color", 40}),
                         [](const auto& info) {
                             return std::string(info.param.columns == 80 ? "Xterm80" : "Screen40");
                         });

}  // namespace
}  // namespace kelm::test
