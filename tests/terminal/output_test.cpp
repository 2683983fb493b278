// SPDX-License-Identifier: MIT
// What the organiser sends to the terminal: few bytes and one write for each
// key, text that is pasted arriving as text, and a clear refusal of a terminal
// that cannot show the screens.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "terminal/pty_harness.h"
#include "terminal/steps.h"

namespace kelm::test {
namespace {

// The write system calls the process has made so far, from /proc.
long write_calls(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long value = 0;
    while (io >> name >> value)
        if (name == "syscw:") return value;
    return -1;
}

struct KeyCost {
    const char* name;
    std::function<void(PtyHarness&)> reach;  // from the function menu
    const char* key;                          // a terminfo key, or bytes typed
    bool is_capability;
    std::size_t max_bytes;  // what the key costs today, with a little room
};

void PrintTo(const KeyCost& k, std::ostream* out) { *out << k.name << ": at most " << k.max_bytes << " bytes"; }

void reach_month_calendar(PtyHarness& t) {
    t.send_key("kf1");
    ASSERT_TRUE(follow(t, {{"Select Month >> ", "\r"}, {"Select Day >> ", ""}})) << t.dump();
    t.wait_quiet();
}

void reach_day_list(PtyHarness& t) {
    ASSERT_TRUE(add_day_item(t, "", 'a', 'p', "Dentist"));
    ASSERT_TRUE(follow(t, {{"Enter Option >> ", t.terminfo("kf5")},
                           {"Time >> ", "\r"},
                           {"Amount >> ", "\r"},
                           {"Obligation/Appointment >> ", "a"},
                           {"Personal/Business >> ", "p"},
                           {"Description", "Choir\r"},
                           {"Enter Option >> ", ""}}))
        << t.dump();
    t.wait_quiet();
}

void reach_note_pad(PtyHarness& t) {
    t.press("kf2");
    ASSERT_TRUE(t.wait_for_text("F5-InsLn")) << t.dump();
}

void reach_calculator(PtyHarness& t) {
    t.press("kf4");
    ASSERT_TRUE(t.wait_for_text("*CALCULATOR*")) << t.dump();
    t.type("12");
}

class BytesPerKey : public ::testing::TestWithParam<KeyCost> {};

// The changed cells only, the shortest way to each, one write for the key.
TEST_P(BytesPerKey, FewBytesInOneWrite) {
    const KeyCost& k = GetParam();
    PtyHarness t;
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    k.reach(t);
    if (HasFatalFailure()) return;
    keep_clear_of_the_minute_turn(3);
    t.wait_quiet();
    const std::size_t bytes_before = t.output().size();
    const long writes_before = write_calls(t.pid());
    if (k.is_capability)
        t.press(k.key);
    else
        t.type(k.key);
    const std::string sent = t.output().substr(bytes_before);
    EXPECT_FALSE(sent.empty()) << "the key changed nothing";
    EXPECT_LE(sent.size(), k.max_bytes) << ::testing::PrintToString(sent) << "\n" << t.dump();
    EXPECT_EQ(write_calls(t.pid()) - writes_before, 1);
}

const KeyCost kKeyCosts[] = {
    {"MonthCalendarRight", reach_month_calendar, "kcuf1", true, 34},
    {"MonthCalendarLeft", reach_month_calendar, "kcub1", true, 42},
    {"DayListUp", reach_day_list, "kcuu1", true, 32},
    {"NotePadCharacter", reach_note_pad, "a", false, 10},
    {"CalculatorDigit", reach_calculator, "3", false, 6},
    {"CalculatorTapeLine", reach_calculator, "+", false, 46},
};

INSTANTIATE_TEST_SUITE_P(Keys, BytesPerKey, ::testing::ValuesIn(kKeyCosts),
                         [](const auto& info) { return std::string(info.param.name); });

// A directory tree pasted into the Note Pad: its box-drawing characters, whose
// code page 437 bytes are also the codes of F6, F9 and F10, arrive as text.
TEST(TerminalPaste, BoxDrawingCharactersArriveAsText) {
    PtyHarness t;
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    reach_note_pad(t);
    t.type("├── src\r└── docs\r");
    EXPECT_TRUE(t.wait_for_text("├── src")) << t.dump();
    EXPECT_TRUE(t.wait_for_text("└── docs")) << t.dump();
    EXPECT_EQ(t.dump().find("Press RETURN to leave help."), std::string::npos) << t.dump();
    ASSERT_TRUE(back_to_menu(t)) << t.dump();
    t.send("\033");
    ASSERT_EQ(t.wait_exit(), 0);
    const auto notes = t.read_file("NOTES.NP");
    ASSERT_TRUE(notes);
    // Stored in code page 437: ├ C3, ─ C4, └ C0.
    const std::string stored(notes->begin(), notes->end());
    EXPECT_NE(stored.find("\xC3\xC4\xC4 src"), std::string::npos);
    EXPECT_NE(stored.find("\xC0\xC4\xC4 docs"), std::string::npos);
}

// A terminal type that cannot place the cursor, or that is not known: one
// line that says so, a status that is not 0, and nothing sent to the terminal.
TEST(TerminalType, WithoutCursorAddressingTheOrganiserSaysSoAndEnds) {
    const char* cases[][2] = {{"dumb", "cannot place the cursor"}, {"no-such-terminal", "is not known"}};
    for (const auto& [term, message] : cases) {
        SCOPED_TRACE(term);
        PtyHarness::Options o;
        o.term = term;
        PtyHarness t(o);
        ASSERT_TRUE(t.start());
        const std::optional<int> status = t.wait_exit();
        ASSERT_TRUE(status);
        EXPECT_NE(*status, 0);
        EXPECT_NE(t.dump().find(message), std::string::npos) << t.dump();
        EXPECT_EQ(t.output().find('\033'), std::string::npos) << t.output();
        EXPECT_FALSE(t.read_file("CALC.MRT"));
    }
}

}  // namespace
}  // namespace kelm::test
