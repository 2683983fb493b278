// SPDX-License-Identifier: MIT
// kelm search, next and query over one folder of every kind of file: what
// each finds, in which words, and the status when nothing is found.
#include "cli/search.h"

#include <gtest/gtest.h>

#include "cli/run_kelm.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace kelm::test {
namespace {

// Runs kelm's search, next and query commands over a small data folder and compares the exact
// output and exit status. The fixture writes its months, perpetual item, note pads and card file
// before a test starts, and kelm() then runs a command there with the time fixed through KELM_NOW.
// The files hold CP437 bytes while arguments and expected output are UTF-8, so one name is spelled
// two ways here. The folding test uses no folder and calls the routine directly.
constexpr calendar::PackedDate dec(int day) { return calendar::pack_date(2026, 12, day); }

TEST(SearchFolding, CaseAndAccentsFoldToTheBaseLetter) {
    struct Case { const char* cp437; const char* folded; };
    // The literal is split after \xE1 because a hex escape would otherwise take the following e as
    // another digit. One byte may fold to two letters, as in strasse and aesop, and a sign without
    // a base letter, \xAB, comes back unchanged.
    for (const Case& c : {Case{"M\x81LLER", "muller"}, Case{"\x90\x8E\x99\x9A\x80\xA5", "eaoucn"},
                          Case{"Stra\xE1" "e", "strasse"}, Case{"\x92sop", "aesop"}, Case{"12.50 \xAB", "12.50 \xAB"}})
        EXPECT_EQ(cli::folded_for_search(c.cp437), c.folded) << c.cp437;
}

class SearchFolder : public ::testing::Test {
protected:
    SearchFolder() {
        // The 23rd is stored before the 22nd, so date order in the output comes from kelm and not
        // from the file. The withdrawn Dentist of the 24th must turn up in no result.
        folder.write_file("DEC26.MON",
                          file_image({item(dec(23), 900, "Call M\x81ller"), item(dec(22), 1430, "Dentist"),
                                      item(dec(22), 1500, "dentist bill", 0, accountant::kCompleted),
                                      item(dec(24), 800, "Dentist", 0, accountant::kWithdrawn)}));
        folder.write_file("JAN27.MON", file_image({item(calendar::pack_date(2027, 1, 5), 0, "DENTIST again")}));
        folder.write_file("PERPETS.MRT", file_image({perpetual(accountant::recurrence_code(accountant::Recurrence::kWeekly, 3),
                                                               "Team", 1000)}));
        // The explicit length keeps the null bytes that separate lines; without it the string
        // would end after "Buy milk". "Ask the dentist" is the second line, hence NOTES.NP:2 in
        // the search.
        folder.write_file("NOTES.NP", std::string("Buy milk\0Ask the dentist\0\0\0\0", 29));
        folder.write_file("work.np", std::string("Mueller: call back\0\0\0\0", 22));
        folder.write_file("ROLODISK.MRT", std::string("M\x81ller, Hans\n0171 555\nhans@ex.org, h@work.de\n\n\n\0"
                                                      "Smith\nno mail\n\n\n\n\0\0\0\0",
                                                      69));
    }
    KelmRun kelm(const std::string& args, const char* now = "2026-12-22T10:00:00") {
        return run_kelm("-D . " + args, folder.path(), std::string("KELM_NOW=") + now);
    }
    TempFolder folder;
};

TEST_F(SearchFolder, SearchFindsEveryPlaceOnceLineByLine) {
    struct Case { const char* args; const char* out; int status; };
    // The letter ü folds to u and not to ue, so müller and mueller find different entries. Naming
    // --notes and --cards leaves the appointment "Call Müller" out.
    for (const Case& c : {
             Case{"search DENTIST",
                  "Tue 12/22/26 2:30P Dentist\nTue 12/22/26 3:00P dentist bill (done)\nTue 01/05/27 DENTIST again\n"
                  "NOTES.NP:2: Ask the dentist\n", 0},
             Case{"search müller", "Wed 12/23/26 9:00A Call Müller\ncard: Müller, Hans / 0171 555 / hans@ex.org, h@work.de\n", 0},
             Case{"search --notes --cards MÜLLER", "card: Müller, Hans / 0171 555 / hans@ex.org, h@work.de\n", 0},
             Case{"search mueller", "work.np:1: Mueller: call back\n", 0},
             Case{"search team", "every Tuesday 10:00A Team\n", 0},
             Case{"search --cards dentist", "", 1},
             Case{"search nowhere", "", 1},
         }) {
        const KelmRun run = kelm(c.args);
        EXPECT_EQ(run.out, c.out) << c.args;
        EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
    }
}

TEST_F(SearchFolder, NextIsTodaysNextTimedItemForAStatusBar) {
    struct Case { const char* args; const char* now; const char* out; int status; };
    // An item due exactly now no longer counts as next: at 10:00 the Tuesday Team item is passed
    // over for 2:30P, and at 14:30 nothing is left. An empty answer still has status 0; an unknown
    // format field gives 2.
    for (const Case& c : {
             Case{"next", "2026-12-22T10:00:00", "2:30P Dentist\n", 0},
             Case{"next --format '{day} {date} {time} in {minutes} min: {text}'", "2026-12-22T14:00:00",
                  "Tue 12/22/26 2:30P in 30 min: Dentist\n", 0},
             Case{"next", "2026-12-22T14:30:00", "", 0},  // the bill is done, the day is over
             Case{"next", "2026-12-29T09:00:00", "10:00A Team\n", 0},
             Case{"next --format '{nope}'", "2026-12-22T10:00:00", "", 2},
         }) {
        const KelmRun run = kelm(c.args, c.now);
        EXPECT_EQ(run.out, c.out) << c.args << " at " << c.now;
        EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
    }
}

TEST_F(SearchFolder, QueryAnswersAsAMailClientReads) {
    const KelmRun hans = kelm("query HANS");
    EXPECT_EQ(hans.status, 0) << hans.err;
    // A heading line comes first, then one tab-separated line per address, so a card with two
    // addresses gives two lines with the same name and number.
    EXPECT_EQ(hans.out, "Kelm: 2 addresses for HANS\nhans@ex.org\tMüller, Hans\t0171 555\n"
                        "h@work.de\tMüller, Hans\t0171 555\n");
    const KelmRun smith = kelm("query smith");
    // Smith has a card, but its text holds no address, so it counts as no match. The message goes
    // to standard output, not to the error text.
    EXPECT_EQ(smith.status, 1);
    EXPECT_EQ(smith.out, "No card with an e-mail address matches smith\n");
}

}  // namespace
}  // namespace kelm::test
