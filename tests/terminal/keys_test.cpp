// SPDX-License-Identifier: MIT
// Key decoding end to end: the sequences each terminal type sends, as its
// terminfo entry gives them, arrive as the organiser's key codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal/caps.h"
#include "platform/terminal/keys.h"
#include "terminal/pty_harness.h"

namespace kelm::test {
namespace {

class KeyDecoding : public ::testing::TestWithParam<const char*> {
protected:
    PtyHarness::Options options() const {
        PtyHarness::Options o;
        o.term = GetParam();
        return o;
    }
};

// The highlight colour 0Eh, bright yellow on black; a terminal of eight
// colours shows the bright foreground as bold.
bool is_highlight(const TermCell& c) { return c.bg == 0 && (c.fg == 11 || (c.fg == 3 && c.bold)); }

// Answers "Press RETURN." so that the date prompt, a text field, waits.
void go_to_date_prompt(PtyHarness& t) {
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_for_text("Press RETURN.")) << t.dump();
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("MM/DD/YY >> ")) << t.dump();
    t.wait_quiet();
}

// What follows the date prompt on the screen, blanks at the end dropped.
std::string field_text(const PtyHarness& t) {
    const std::string screen = t.dump();
    const std::size_t at = screen.rfind("MM/DD/YY >> ");
    if (at == std::string::npos) return "<no prompt>";
    std::string text = screen.substr(at + 12, screen.find('\n', at) - at - 12);
    return text.erase(text.find_last_not_of(' ') + 1);
}

// A text field takes characters only: the cursor keys, Ins and Del type
// nothing (not the glyphs of their old codes), keys the organiser has no use
// for are dropped whole, and Left and Backspace both erase the last character.
TEST_P(KeyDecoding, CursorKeysTypeNothingInATextField) {
    PtyHarness t(options());
    go_to_date_prompt(t);
    t.type("12");
    ASSERT_EQ(field_text(t), "12") << t.dump();
    for (const char* cap : {"khome", "kcuu1", "kpp", "kcuf1", "kend", "kcud1", "knp", "kich1", "kdch1"}) {
        ASSERT_FALSE(terminfo_string(GetParam(), cap).empty()) << cap;
        t.send_key(cap);
    }
    for (const char* cap : {"kf11", "kf12", "kcbt", "kUP5", "kDN3", "kRIT5", "kLFT3", "kf13", "kf22"})
        if (!terminfo_string(GetParam(), cap).empty()) t.send_key(cap);
    t.type("3");
    EXPECT_EQ(field_text(t), "123") << t.dump();
    t.press("kcub1");
    EXPECT_EQ(field_text(t), "12") << t.dump();
    t.press("kbs");
    EXPECT_EQ(field_text(t), "1") << t.dump();
}

// The cursor keys, Ins and Del arrive as their codes: each moves or edits in
// the Note Pad as it should, and the notepad saved shows every step.
TEST_P(KeyDecoding, CursorKeysMoveAndEditInTheNotePad) {
    PtyHarness t(options());
    t.write_file("NOTES.NP", std::string("abcdef\0second\0\0\0\0", 17));
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.press("kf2");
    ASSERT_EQ(t.text(40, 0, 6), "abcdef") << t.dump();
    struct Step {
        std::vector<const char*> keys;
        const char* typed;
    };
    const Step steps[] = {
        {{"kcuf1", "kcuf1", "kich1", "kdch1", "kdch1", "kdch1", "kcub1"}, "X"},  // aXef
        {{"kcud1"}, "Y"},                                                      // seYond
        {{"kcuu1"}, "Z"},                                                      // aXeZ
        {{"kend"}, "W"},                                                       // seYoWd
        {{"khome"}, "V"},                                                      // aXeZ V (the column stays)
        {{"knp", "kpp"}, "U"},                                                 // UXeZ V
    };
    for (const Step& step : steps) {
        for (const char* cap : step.keys) {
            ASSERT_FALSE(terminfo_string(GetParam(), cap).empty()) << cap;
            t.press(cap);
        }
        t.type(step.typed);
    }
    t.send("\033");
    ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    t.send("\033");
    ASSERT_EQ(t.wait_exit(), 0);
    const auto notes = t.read_file("NOTES.NP");
    ASSERT_TRUE(notes);
    EXPECT_EQ(std::string(notes->begin(), notes->end()), std::string("UXeZ V\0seYoWd\0\0\0\0", 17));
}

// Sequences of keys the organiser does not know, sent in one piece with the
// next key: only the sequence is dropped, the key that follows arrives.
TEST_P(KeyDecoding, UnknownSequencesAreDroppedWithoutTheNextKey) {
    PtyHarness t(options());
    go_to_date_prompt(t);
    const char* cases[] = {
        "\033[99~1",    // an unknown CSI sequence
        "\033[1;9Z2",   // with parameters
        "\033x3",       // Alt+x
        "\033\033[1;3A4",  // Alt with a modified cursor key
        "\033OZ5",      // an unknown SS3 sequence
    };
    std::string expected;
    for (const char* bytes : cases) {
        SCOPED_TRACE(bytes + 1);
        t.type(bytes);
        expected += bytes[std::string_view(bytes).size() - 1];
        EXPECT_EQ(field_text(t), expected) << t.dump();
    }
}

// Text and stray bytes in one read with the keys after them: a byte that is not
// valid UTF-8 is dropped alone, and the keys after it arrive.
TEST_P(KeyDecoding, InvalidUtf8IsDroppedAloneAndTheKeysAfterItArrive) {
    PtyHarness t(options());
    go_to_date_prompt(t);
    const char* cases[][2] = {
        {"\xff" "1", "1"},          // a byte that never starts a character
        {"\xe2\x94" "2", "12"},     // a character cut short by the next key
        {"\x80\xbf" "3", "123"},    // continuation bytes alone
        {"\xc3\xa9", "123é"},       // a whole one arrives as its character
        {"4\x80", "123é4"},           // a stray byte last: the key before it shows
    };
    for (const auto& [bytes, shown] : cases) {
        t.type(bytes);
        EXPECT_EQ(field_text(t), shown) << t.dump();
    }
}

// Esc and at once a key, in one read: Esc cancels the date (the system date is
// taken), then the key answers the introduction's question, which reaches the menu.
TEST_P(KeyDecoding, EscFollowedAtOnceByAKeyIsEscThenThatKey) {
    for (const char* cap : {"kcuu1", "kf3"}) {
        SCOPED_TRACE(cap);
        PtyHarness t(options());
        go_to_date_prompt(t);
        t.send("\033" + terminfo_string(GetParam(), cap));
        EXPECT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    }
}

// Two Escs that arrive together are two Escs: out of the Rolodisk to the
// function menu, and out of the program.
TEST_P(KeyDecoding, EscTwiceAtOnceIsTwoEscapes) {
    PtyHarness t(options());
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.press("kf3");
    ASSERT_TRUE(t.wait_for_text("Rolodisk Function >> ")) << t.dump();
    t.send("\033\033");
    EXPECT_EQ(t.wait_exit(), 0) << t.dump();
}

// The numeric keypad in application mode sends its own sequences; they arrive
// as the digits, signs and Enter printed on its keys.
TEST_P(KeyDecoding, KeypadSequencesAreDigits) {
    PtyHarness t(options());
    go_to_date_prompt(t);
    t.type("\033Os\033Oo\033Oq\033Ou\033Oo\033Ox\033Ou");  // 3/15/85
    EXPECT_EQ(field_text(t), "3/15/85") << t.dump();
    t.send("\033OM");
    EXPECT_TRUE(t.wait_for_text("Press I for introduction")) << t.dump();
}

// Function key f, typed into the date prompt's field, cancels it: the date
// prompt then takes the system date and goes on, where an undecoded sequence
// would leave it waiting.
void expect_function_key_cancels_a_text_field(const PtyHarness::Options& o, int f) {
    SCOPED_TRACE(f);
    PtyHarness t(o);
    go_to_date_prompt(t);
    t.type("12");
    t.send_key(("kf" + std::to_string(f)).c_str());
    EXPECT_TRUE(t.wait_for_text("Press I for introduction", 2000)) << t.dump();
}

TEST_P(KeyDecoding, FunctionKeysCancelATextField) {
    for (int f = 5; f <= 10; ++f) expect_function_key_cancels_a_text_field(options(), f);
}

// At the function menu F1 to F4 enter the modules, each shown by its own
// highlighted legend slot, and F10 opens help.
TEST_P(KeyDecoding, FunctionKeysAtTheMenu) {
    PtyHarness t(options());
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    const char* keys[] = {"kf1", "kf2", "kf3", "kf4"};
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(keys[m]);
        t.press(keys[m]);
        EXPECT_TRUE(is_highlight(t.cell(10 * m, 24))) << t.dump();
        t.send("\033");
        ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
        t.wait_quiet();
    }
    t.send_key("kf10");
    EXPECT_TRUE(t.wait_for_text("Press RETURN to leave help.")) << t.dump();
}

// F5 to F8 start the Rolodisk's four functions; while one runs, only its
// legend slot is shown, highlighted.
TEST_P(KeyDecoding, FunctionKeysFiveToEightInTheRolodisk) {
    PtyHarness t(options());
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.press("kf3");
    ASSERT_TRUE(t.wait_for_text("Rolodisk Function >> ")) << t.dump();
    const char* legends[] = {"F5-Add", "F6-Chng", "F7-Del", "F8-List"};
    for (int f = 5; f <= 8; ++f) {
        SCOPED_TRACE(f);
        t.press(("kf" + std::to_string(f)).c_str());
        const int slot = 40 + 10 * (f - 5);
        const std::string legend = legends[f - 5];
        EXPECT_EQ(t.text(slot, 24, static_cast<int>(legend.size())), legend) << t.dump();
        EXPECT_TRUE(is_highlight(t.cell(slot, 24)));
        for (int other = 40; other < 80; other += 10) {
            if (other != slot) {
                EXPECT_EQ(t.text(other, 24, 9), "         ") << t.dump();
            }
        }
        t.send("\033");
        ASSERT_TRUE(t.wait_for_text("F5-Add    F6-Chng   F7-Del")) << t.dump();
        t.wait_quiet();
    }
}

// Alt+1 ... Alt+0 (Esc and the digit at once) stand for F1 ... F10.
TEST_P(KeyDecoding, AltDigitsAreFunctionKeys) {
    PtyHarness t(options());
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.type("\0333");
    EXPECT_TRUE(is_highlight(t.cell(20, 24))) << t.dump();  // the Rolodisk's slot
    t.send("\033");
    ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    t.wait_quiet();
    t.send("\0330");
    EXPECT_TRUE(t.wait_for_text("Press RETURN to leave help.")) << t.dump();
}

// A VT100's description gives keys of its keypad for F5 to F10 (F10 is the
// keypad's 8): they are function keys, each cancelling a text field, and F10
// opens help at the function menu. Its keypad's 9, named F0 there, stays a digit.
TEST(KeyDecodingVt100, TheDescriptionsFunctionKeysWinOverTheKeypad) {
    PtyHarness::Options o;
    o.term = "vt100";
    for (int f = 5; f <= 9; ++f) expect_function_key_cancels_a_text_field(o, f);
    PtyHarness t(o);
    go_to_date_prompt(t);
    t.type(t.terminfo("kf0"));
    EXPECT_EQ(field_text(t), "9") << t.dump();
    t.send_key("kf10");
    ASSERT_TRUE(t.wait_for_text("Press I for introduction", 2000)) << t.dump();
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    t.wait_quiet();
    t.send_key("kf10");
    EXPECT_TRUE(t.wait_for_text("Press RETURN to leave help.")) << t.dump();
}

// A description without F10 names it F0 (a VT52's).
TEST(KeyDecodingVt52, FZeroIsTenWhereThereIsNoTen) {
    ASSERT_TRUE(terminfo_string("vt52", "kf10").empty());
    const std::string f0 = terminfo_string("vt52", "kf0");
    ASSERT_FALSE(f0.empty());
    ::setenv("TERM", "vt52", 1);
    const platform::Expected<platform::TerminalCaps> caps = platform::load_terminal_caps();
    ASSERT_TRUE(caps) << caps.failure().reason;
    const platform::KeyDecoder decoder(caps->keys);
    EXPECT_EQ(decoder.next(f0, true).key, key::kF10);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoding,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color", "linux",
                                           "rxvt-unicode-256color"),
                         [](const auto& info) { return test_name_of_term(info.param); });

}  // namespace
}  // namespace kelm::test
