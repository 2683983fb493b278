// One main path through every module in a real terminal, then a second run in
// the same data folder that finds everything as it was left.
#include <gtest/gtest.h>

#include "terminal/pty_harness.h"
#include "terminal/steps.h"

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

TEST_P(EndToEnd, EveryModuleKeepsWhatWasEnteredAcrossARestart) {
    PtyHarness first(options());  // owns the data folder for both runs
    ASSERT_TRUE(first.start_at_menu()) << first.dump();
    PtyHarness& t = first;

    ASSERT_TRUE(add_day_item(t, "12.50", 'a', 'p', "Dentist visit"));
    ASSERT_TRUE(back_to_menu(t));

    // A note.
    t.press("kf2");
    t.type("Buy milk");
    ASSERT_TRUE(t.wait_for_text("Buy milk")) << t.dump();
    ASSERT_TRUE(back_to_menu(t));

    ASSERT_TRUE(add_card(t, "Smith, John\r12 Elm St"));
    ASSERT_TRUE(back_to_menu(t));

    // A sum on the calculator.
    t.press("kf4");
    ASSERT_TRUE(t.answer("*CALCULATOR*", "12+30+=")) << t.dump();
    ASSERT_TRUE(t.wait_for_text("42.00")) << t.dump();
    ASSERT_TRUE(back_to_menu(t));

    t.send("\033");
    ASSERT_EQ(t.wait_exit(), 0) << t.dump();

    PtyHarness second(options(first.data_dir()));
    ASSERT_TRUE(second.start_at_menu()) << second.dump();
    second.press("kf2");
    for (const char* kept : {"Buy milk", "Smith, John", "12 Elm St", "42.00"})
        EXPECT_NE(second.dump().find(kept), std::string::npos) << kept << "\n" << second.dump();
    ASSERT_TRUE(back_to_menu(second));
    second.send_key("kf1");
    ASSERT_TRUE(second.answer("Select Month >> ", "\r")) << second.dump();
    ASSERT_TRUE(second.answer("Select Day >> ", "\r")) << second.dump();
    ASSERT_TRUE(second.wait_for_text("Dentist visit")) << second.dump();
    EXPECT_NE(second.dump().find("12.50"), std::string::npos) << second.dump();
    ASSERT_TRUE(back_to_menu(second));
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
