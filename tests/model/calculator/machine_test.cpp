// SPDX-License-Identifier: MIT
// The operator logic and the tape it writes: entries, pending operators,
// totals, Clear and Tear, Enter, the 976-byte rule, and CALC.MRT.
#include "model/calculator/machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "storage/storage.h"
#include "support/temp_folder.h"

namespace kelm::calculator {
namespace {

// Feeds keys as the screen does: digits and points build an entry, an operator
// key ends it, C and T clear and tear, and a pending "=" totals.
void run(AddingMachine& machine, std::string_view keys) {
    std::string entry;
    for (char k : keys) {
        if (k == 'C') {
            machine.clear();
        } else if (k == 'T') {
            machine.tear();
        } else if (is_operator_key(k)) {
            machine.take_operator(k, entry + k);
            entry.clear();
            if (machine.total_pending()) machine.total();
        } else {
            entry += k;
        }
    }
}

std::vector<std::string> lines(const AddingMachine& machine) {
    std::vector<std::string> out;
    for (std::string_view line : machine.tape().lines()) out.emplace_back(line);
    return out;
}

TEST(CalculatorMachine, TotalsOfKeySequences) {
    const struct {
        const char* keys;
        const char* total;
    } cases[] = {
        {"5+3=", "8.00 "},
        {"=", "0.00 "},
        {"100+50+C20+30=", "50.00 "},
        {"1.5*2=", "3.00 "},
        {"10/3=", "3.33 "},
        {"2/0=", "-0.00 "},
        {"1.23456=", "1.23 "},
        {"1000*1000=", "1000000.00 "},
        {"2000*1000=", "2000000.00 "},
        {"2100*1000=", "*OVERFLOW* "},
        {"3000*1000=", "-1294967.29 "},
        {"10-12.5=", "-2.50 "},
        {"5+3=+2=", "10.00 "},    // an operator first continues from the total
        {"5+3=2+1=", "3.00 "},    // a number first starts a new calculation
        {"5+*2=", "10.00 "},      // an operator alone only changes the pending one
        {"5\r3+2=", "7.00 "},     // Enter loads 5; the 3 after it stays out of the sum
        {"5+3\r=", "8.00 "},      // Enter combines under the operator before it
        {"2100*1000/10=", "210000.00 "},  // a value past the limit goes on being used
    };
    for (const auto& c : cases) {
        AddingMachine machine;
        run(machine, c.keys);
        ASSERT_FALSE(machine.tape().lines().empty()) << c.keys;
        EXPECT_EQ(lines(machine).front(), c.total) << "keys " << c.keys;
    }
}

TEST(CalculatorMachine, TapeHoldsEveryLineNewestFirst) {
    AddingMachine machine;
    run(machine, "5+3=");
    EXPECT_EQ(lines(machine), (std::vector<std::string>{"8.00 ", " ------------", "3=", "5+"}));
    EXPECT_EQ(machine.accumulator(), 8000);

    AddingMachine alone;
    run(alone, "=");
    EXPECT_EQ(lines(alone), (std::vector<std::string>{"0.00 ", " ------------", "="}));

    AddingMachine entered;
    run(entered, "12\r");
    EXPECT_EQ(lines(entered), (std::vector<std::string>{"12\r"}));
    EXPECT_EQ(entered.accumulator(), 12000);
}

TEST(CalculatorMachine, ClearAndTear) {
    AddingMachine machine;
    run(machine, "7+C");
    EXPECT_EQ(machine.accumulator(), 0);
    EXPECT_EQ(lines(machine), (std::vector<std::string>{" ** CLEAR **", "7+"}));
    run(machine, "4+T");
    EXPECT_EQ(machine.accumulator(), 0);
    EXPECT_EQ(lines(machine), (std::vector<std::string>{" ** CLEAR **", " ** TEAR **"}));
    run(machine, "+2=");  // nothing pending after a clear: the 2 is loaded
    EXPECT_EQ(lines(machine).front(), "2.00 ");
}

TEST(CalculatorMachine, LineHookSeesEachLineBeforeTheTape) {
    AddingMachine machine;
    std::vector<std::pair<std::string, LineKind>> seen;
    std::vector<std::size_t> used_before;
    machine.set_line_hook([&](std::string_view line, LineKind kind) {
        seen.emplace_back(std::string(line), kind);
        used_before.push_back(machine.tape().used());
    });
    run(machine, "5=T");
    const std::vector<std::pair<std::string, LineKind>> expected = {
        {"5=", LineKind::kEntry},        {" ------------", LineKind::kRule},
        {"5.00 ", LineKind::kTotal},     {" ** TEAR **", LineKind::kTear},
        {" ** CLEAR **", LineKind::kClear}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(used_before, (std::vector<std::size_t>{0, 3, 17, 0, 12}));
}

// CALC.MRT through a storage over a folder of its own.
class CalculatorTapeFile : public ::testing::Test {
protected:
    test::TempFolder folder;
    platform::Files files{folder.path(), {}};
    storage::Storage storage{files};
};

TEST_F(CalculatorTapeFile, SavedTapeLoadsInPlaceOfTheOneBefore) {
    AddingMachine machine;
    run(machine, "5+3=");
    machine.save(storage);
    const auto image = machine.tape().file_image();
    EXPECT_EQ(folder.read_file("CALC.MRT"), std::vector<std::uint8_t>(image.begin(), image.end()));

    AddingMachine next_run;
    run(next_run, "7+T12+");
    next_run.load(storage);
    EXPECT_EQ(lines(next_run), lines(machine));
}

TEST_F(CalculatorTapeFile, NoFileLoadsAnEmptyTape) {
    AddingMachine machine;
    run(machine, "7+");
    machine.load(storage);
    EXPECT_TRUE(machine.tape().lines().empty());
    machine.save(storage);
    EXPECT_EQ(folder.read_file("CALC.MRT"), (std::vector<std::uint8_t>{26, 0}));
}

}  // namespace
}  // namespace kelm::calculator
