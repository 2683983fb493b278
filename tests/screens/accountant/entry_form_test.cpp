// SPDX-License-Identifier: MIT
// The entry form: what each field stores for what is typed, and its prompts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "screen_fixture.h"

namespace kelm::test {
namespace {

// Calls the entry form directly, without going through the menus, so the constructor sets the
// column count and the current module itself.
class EntryForm : public BookScreenTest {
protected:
    EntryForm() {
        auto& con = s.organiser().console();
        con.set_columns(80);
        con.set_current_module(console::Module::kAppointments);
    }
    // Runs one field on this thread with the keys queued; the keys must end the field.
    int enter(Record& r, int field, std::string_view keys) {
        // The keys go in first because enter_field waits for input on this same thread, which
        // could not supply more once the call has begun.
        queue(keys);
        return screens().entry_form().enter_field(r, field);
    }
    // The 39 columns of the window, not trimmed, so a cleared line compares equal to 39 blanks.
    std::string line(int row) { return s.text(0, row, 39); }
};

// The character form of Esc, for putting into key strings; key::kEsc is the key code passed to
// queue_key.
constexpr char kEsc = 27;

TEST_F(EntryForm, RecurrenceCodesByType) {
    struct Case {
        std::string keys;
        int code;
    };
    const calendar::PackedDate today = calendar::pack_date(1985, 3, 15);
    // The type is in the high bits: 0x200 daily, 0x400 weekly, 0x600 monthly, 0x800 quarterly,
    // 0xA00 annual. The day is added below, so Q92 is 0x800 | 0x5C, and annual uses month << 5 |
    // day, so 12/25 gives 0xB99. A day out of range gives 0 for the whole code. 29 February passes
    // because no year is involved.
    for (const Case& c : {Case{"D\r", 0x200}, Case{"W2\r", 0x402}, Case{"W7\r", 0x407}, Case{"W8\r", 0},
                          Case{"M31\r\r", 0x61F}, Case{"M32\r\r", 0}, Case{"Q92\r\r", 0x85C}, Case{"Q0\r\r", 0},
                          Case{"A12/25/90\r\r", 0xA00 | 12 << 5 | 25}, Case{"A02/29\r\r", 0xA00 | 2 << 5 | 29},
                          Case{"A04/31\r\r", 0}, Case{"A13/01\r\r", 0}, Case{std::string("A") + kEsc + kEsc, 0},
                          Case{std::string("W") + kEsc + kEsc, 0}}) {
        SCOPED_TRACE(c.keys);
        Record r;
        EXPECT_EQ(enter(r, 1, c.keys), c.code);
        EXPECT_EQ(r.date, c.code);
        EXPECT_EQ(r.start, today);  // Enter or Esc at the starting date means today
        // Asking for a starting date must not move the date being viewed.
        EXPECT_EQ(screens().viewed().month, 3);
        EXPECT_EQ(screens().viewed().year, 1985);
        EXPECT_EQ(screens().viewed().day, 15);
    }
}

// Field 1 run on a thread of its own, so that the test can look at each prompt
// while the field waits; the keys that end it are queued before joining.
class RecurrencePrompts : public EntryForm {
protected:
    // The thread keeps a reference to r, so the record must live until finish() has joined. A
    // second start_field needs a finish() first, since assigning to a joinable std::thread ends
    // the program.
    void start_field(Record& r) {
        m_thread = std::thread([this, &r] {
            // An exception leaving a thread function would end the whole test program, so the
            // shutdown thrown into a waiting field is caught here.
            try {
                m_code = screens().entry_form().enter_field(r, 1);
            } catch (const TestShutdown&) {
            }
        });
        s.settle();
    }
    // Reached with a running thread when a test ends before finish(). The shutdown wakes the
    // waiting field, and the join comes before the base class destroys the screens it uses.
    ~RecurrencePrompts() override {
        if (m_thread.joinable()) {
            s.platform().shut_down();
            m_thread.join();
        }
    }
    // The join also makes m_code safe to read without a lock.
    int finish() {
        m_thread.join();
        return m_code;
    }
    std::thread m_thread;
    // Not a value the tests expect, so a field that never returned is told apart from a cancelled
    // one, which gives 0.
    int m_code = -1;
};

TEST_F(RecurrencePrompts, EachQuestionInThePromptArea) {
    Record r;
    start_field(r);
    EXPECT_EQ(line(18).substr(0, 12), "Select Type:");
    EXPECT_EQ(line(19).substr(0, 29), "D-Daily, W-Weekly, M-Monthly,");
    EXPECT_EQ(line(20).substr(0, 23), "  Q-Quarterly, A-Annual");
    EXPECT_EQ(line(21).substr(0, 3), ">> ");
    s.type("W");
    EXPECT_EQ(line(18).substr(0, 19), "Select Day of Week:");
    EXPECT_EQ(line(19).substr(0, 25), "1-Sun,2-Mon,3-Tues,4-Wed,");
    EXPECT_EQ(line(20).substr(0, 20), " 5-Thurs,6-Fri,7-Sat");
    EXPECT_EQ(line(21).substr(0, 3), ">> ");
    s.type("3");
    EXPECT_EQ(line(18).substr(0, 35), "Enter Starting Date (ESC for today)");
    EXPECT_EQ(line(19).substr(0, 3), ">> ");
    EXPECT_EQ(line(20), std::string(39, ' '));
    queue("6/1/85\r");
    EXPECT_EQ(finish(), 0x403);
    EXPECT_EQ(r.start, calendar::pack_date(1985, 6, 1));
    // The prompt area is cleared once the field ends.
    EXPECT_EQ(line(18), std::string(39, ' '));
}

// Esc at the first question leaves the record as it was. Esc at a later question, by contrast,
// still stores the code 0 and a start. The 77 is there to reveal any write to start.
TEST_F(RecurrencePrompts, EscAtTheTypeCancelsWithoutAskingForAStart) {
    Record r = item(0x60F, 900, "kept");
    r.start = 77;
    start_field(r);
    queue_key(key::kEsc);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(r.date, 0x60F);
    EXPECT_EQ(r.start, 77);
}

TEST_F(RecurrencePrompts, DayPromptsOfMonthlyQuarterlyAndAnnual) {
    struct Case {
        char type;
        std::string prompt;
    };
    for (const Case& c : {Case{'M', "Enter Day of Month (1..31) >> "}, Case{'Q', "Enter Day of Quarter (1..92) >> "},
                          Case{'A', "Enter Day of Year (mm/dd, e.g. 01/23)"}}) {
        Record r;
        start_field(r);
        s.type(std::string(1, c.type));
        EXPECT_EQ(line(18).substr(0, c.prompt.size()), c.prompt);
        // The first Enter leaves the day empty, which gives code 0; the second takes today as the
        // start.
        queue("\r\r");
        EXPECT_EQ(finish(), 0);
    }
}

// A long day number ends at the window's edge instead of running over the frame.
TEST_F(RecurrencePrompts, LongDayNumbersStayInsideTheWindow) {
    for (char type : {'M', 'Q'}) {
        SCOPED_TRACE(type);
        Record r;
        start_field(r);
        s.type(std::string(1, type));
        // The cells right of the window, saved before typing so that any digit running over the
        // frame shows up.
        const std::string beyond = s.text(39, 18, 10);
        s.type("00000000000015");
        EXPECT_EQ(s.text(39, 18, 10), beyond);
        // The last column holds one of the leading zeros: further digits neither go past the edge
        // nor overwrite the last cell.
        EXPECT_EQ(line(18).back(), '0');
        queue("\r\r");
        finish();
    }
}

TEST_F(EntryForm, ValuesOfTheOtherFields) {
    // One record serves for the whole test, so each entry must also replace what the one before it
    // left.
    Record r;
    enter(r, 2, "9:30P\r");
    // P adds twelve hours, 9 + 12 = 21, except in the noon hour: 12:30P stays 1230. Invalid
    // minutes clear the time to 0 instead of keeping the old one.
    EXPECT_EQ(r.time, 2130);
    enter(r, 2, "12:30P\r");
    EXPECT_EQ(r.time, 1230);
    enter(r, 2, "9:75\r");
    EXPECT_EQ(r.time, 0);

    enter(r, 3, "12.50T\r");
    EXPECT_TRUE(r.has(accountant::kTaxable));
    // Two decimal digits to a byte, the last byte being the cents. 12.5 therefore stores the same
    // bytes as 12.50, and leaving out the T clears the taxable flag.
    EXPECT_EQ(r.amount, (calendar::Amount{0, 0, 0, 0, 0x12, 0x50}));
    enter(r, 3, "12.5\r");
    EXPECT_FALSE(r.has(accountant::kTaxable));
    EXPECT_EQ(r.amount, (calendar::Amount{0, 0, 0, 0, 0x12, 0x50}));
    enter(r, 3, "123456789\r");
    EXPECT_TRUE(calendar::is_zero(r.amount));

    // Only O, in either case, makes an obligation; other keys, Esc included, give an appointment.
    // The P/B field is the other way round: only B sets its flag.
    for (auto [key, appointment] : {std::pair{'O', false}, {'o', false}, {'A', true}, {'X', true}, {kEsc, true}}) {
        enter(r, 4, std::string(1, key));
        EXPECT_EQ(r.has(accountant::kAppointment), appointment) << key;
    }
    for (auto [key, business] : {std::pair{'B', true}, {'b', true}, {'P', false}, {kEsc, false}}) {
        enter(r, 5, std::string(1, key));
        EXPECT_EQ(r.has(accountant::kBusiness), business) << key;
    }

    enter(r, 6, std::string(30, 'd') + "\r");
    // The description keeps 27 characters, and the excess is dropped.
    EXPECT_EQ(r.text(), std::string(27, 'd'));
    enter(r, 6, "abc" + std::string(1, kEsc));
    // Esc discards the typed abc and the earlier text alike.
    EXPECT_EQ(r.text(), "");
}

}  // namespace
}  // namespace kelm::test
