// SPDX-License-Identifier: MIT
// kelm add, note and card: the words of an item against today's date, what
// is stored (the entry form's record, shown by the day list and the agenda
// as if typed), and the limits and refusals that leave every file as it was.
#include "cli/add.h"

#include <gtest/gtest.h>

#include "cli/run_kelm.h"
#include "platform/folder_lock.h"
#include "screens/accountant/screen_fixture.h"
#include "support/full_files.h"

namespace kelm::test {
namespace {

using calendar::DateOrder;
using calendar::pack_date;

// The order stands last because it has a default: rows in month-first order leave it out. It
// applies to the words only, never to today, which is written month first in each row.
struct WordsCase {
    const char* today;  // M/D/YYYY
    std::vector<std::string> words;
    calendar::PackedDate date;
    int time;
    const char* text;
    DateOrder order = DateOrder::kMonthDayYear;
};

// Turns the today of a case into a packed date in parse_date's default month-first order. The text
// is not checked, so a typo here would shift the expected dates of that case.
calendar::PackedDate day(const char* mdy) {
    calendar::ViewedDate v;
    calendar::parse_date(mdy, v);
    return calendar::pack_viewed_date(v);
}

// A date and a time are looked for at the front, and the remaining words are joined with single
// spaces as the description. Day steps cross month and year ends: tomorrow from 31 December 2026
// is 1 January 2027. A date without a year means the next such day, so 1/5 seen from 22 December
// 2026 falls in 2027; parse_date alone would say 1983.
TEST(AddWords, DatesTimesAndTextAgainstToday) {
    // clang-format off
    const std::vector<WordsCase> cases = {
        {"12/20/2026", {"Dentist"}, pack_date(2026, 12, 20), 0, "Dentist"},
        {"12/20/2026", {"tomorrow", "3pm", "Dentist"}, pack_date(2026, 12, 21), 1500, "Dentist"},
        {"12/31/2026", {"tomorrow", "Party"}, pack_date(2027, 1, 1), 0, "Party"},
        {"2/28/2028", {"+1d", "Leap"}, pack_date(2028, 2, 29), 0, "Leap"},
        {"2/28/2027", {"+1d", "No leap"}, pack_date(2027, 3, 1), 0, "No leap"},
        {"1/31/2027", {"+2w", "x"}, pack_date(2027, 2, 14), 0, "x"},
        {"12/22/2026", {"Tuesday", "9:00", "a week on"}, pack_date(2026, 12, 29), 900, "a week on"},  // today is Tuesday
        {"12/22/2026", {"fri", "x"}, pack_date(2026, 12, 25), 0, "x"},
        {"12/22/2026", {"today", "12pm", "Noon"}, pack_date(2026, 12, 22), 1200, "Noon"},
        {"12/22/2026", {"12:30am", "x"}, pack_date(2026, 12, 22), 30, "x"},
        {"12/22/2026", {"24:00", "End of day"}, pack_date(2026, 12, 22), 2400, "End of day"},
        {"12/22/2026", {"3:30PM", "x"}, pack_date(2026, 12, 22), 1530, "x"},
        {"12/22/2026", {"2027-01-05", "x"}, pack_date(2027, 1, 5), 0, "x"},
        {"12/22/2026", {"1/5", "x"}, pack_date(2027, 1, 5), 0, "x"},  // no year: the next such day
        {"12/22/2026", {"12/22", "x"}, pack_date(2026, 12, 22), 0, "x"},
        {"12/22/2026", {"5.1.27", "x"}, pack_date(2027, 1, 5), 0, "x", DateOrder::kDayMonthYear},
        {"12/22/2026", {"1/5/27", "x"}, pack_date(2027, 1, 5), 0, "x"},
        {"12/22/2026", {"Train 8:15 to Paris"}, pack_date(2026, 12, 22), 0, "Train 8:15 to Paris"},
        {"12/22/2026", {"Café", "Müller", "½"}, pack_date(2026, 12, 22), 0, "Caf\x82 M\x81ller \xAB"},
        {"12/22/2026", {"4", "people"}, pack_date(2026, 12, 22), 0, "4 people"},
        // What follows a date or a time is text, whatever it looks like.
        {"12/22/2026", {"today", "yesterday", "-1d"}, pack_date(2026, 12, 22), 0, "yesterday -1d"},
        {"12/22/2026", {"9am", "-2w", "review"}, pack_date(2026, 12, 22), 900, "-2w review"},
        {"12/22/2026", {"yesterday's", "leftovers"}, pack_date(2026, 12, 22), 0, "yesterday's leftovers"},
        {"12/22/2026", {"-5", "outside"}, pack_date(2026, 12, 22), 0, "-5 outside"},
    };
    // clang-format on
    for (const WordsCase& c : cases) {
        std::string input;
        // The brackets keep the word boundaries visible in a failure message. One word "3pm x" and
        // two words "3pm" and "x" would otherwise look alike, and they are parsed differently.
        for (const std::string& w : c.words) input += "[" + w + "]";
        // Today is handed in, so the results do not depend on the clock of the machine running the
        // test.
        const cli::ItemWords got = cli::parse_item_words(c.words, day(c.today), c.order);
        EXPECT_EQ(got.date, c.date) << input << " on " << c.today;
        EXPECT_EQ(got.time, c.time) << input;
        // The text is compared in the stored form, one byte for each character: é becomes 0x82, ü
        // 0x81 and ½ 0xAB. The words themselves are UTF-8.
        EXPECT_EQ(got.text, c.text) << input;
    }
}

// An entry field turns bad input into 0, but here it has to throw, or the item would be stored on
// the wrong day or without its time. 12am and 0:00 are refused as well: both come to 0, which is
// also the value of an item without a time. A date or time with no description, a time behind the
// text, letters without a stored byte and text over 27 characters are refused too.
TEST(AddWords, WhatLooksLikeADateOrATimeButIsNoneIsRefused) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"25:00", "x"}, {"9:60", "x"}, {"13pm", "x"}, {"3.30pm", "x"}, {"9:5", "x"}, {"12am", "x"},
             {"0:00", "x"}, {"tomorrow", "Dentist", "3pm"}, {"2/30", "x"}, {"13/1/27", "x"}, {"+3x", "x"},
             {"2/29/27", "x"}, {"1/1/2100", "x"}, {"yesterday", "x"}, {"Yesterday", "x"}, {"-1d", "x"},
             {"-2w", "x"}, {"tomorrow"}, {"3pm"}, {"日本"},
             {"a description of more than twenty-seven characters"}}) {
        std::string input;
        for (const std::string& w : words) input += "[" + w + "]";
        // The order matters to some rows: 13/1/27 is refused because 13 stands where the month
        // belongs, and day first it would be 13 January.
        EXPECT_THROW(cli::parse_item_words(words, day("12/22/2026"), DateOrder::kMonthDayYear), cli::Refused)
            << input;
    }
}

constexpr calendar::PackedDate march(int d) { return pack_date(1985, 3, d); }
// Fixes the program's today at 15 March 1985, the same day the organiser is started on below. Both
// sides then work from one date, and 3/16/85 is tomorrow for each.
const std::string kToday = "KELM_NOW=1985-03-15T10:00:00";

// The same item typed on the entry form and given to kelm add: the same
// record in the month file, the same rows in the day list.
TEST(AddCommand, StoresWhatTheEntryFormStores) {
    // One folder is filled through the screens and the other by the command. Both start from the
    // same month file, so the new record has to be added next to an existing one and not merely
    // start an empty month.
    Harness typed;
    typed.write_file("MAR85.MON", file_image({item(march(16), 800, "Already there")}));
    open_day_list(typed, "3/15/85");
    // The day list opens on the 15th; this key moves it on to the 16th, the day the command is
    // given below.
    typed.press('+');
    typed.press(key::kF5);
    // Time and amount each end with Enter, and the T marks the amount as taxable. The a and b are
    // single keys without Enter, and the description follows them. It is typed in the one-byte
    // form, 0x82 for é, whereas the command line takes UTF-8.
    typed.type("3:30P\r12.50T\rab" "Caf\x82 M\x81ller\r");
    // The rows are read while the organiser still runs, because quitting takes the screen away.
    const std::string typed_rows = typed.text(0, 2, 39) + typed.text(0, 3, 39) + typed.text(0, 4, 39) + typed.text(0, 5, 39);
    // Quitting comes before the month file is read and before agenda looks into this folder, so
    // that the typed item is on disk by then.
    typed.quit();

    Harness added;
    added.write_file("MAR85.MON", file_image({item(march(16), 800, "Already there")}));
    const KelmRun run = run_kelm("-D . add --amount 12.50 --taxable --business 3/16/85 3:30pm 'Café Müller'",
                                 added.dir(), kToday);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Added Sat 03/16/85 3:30P Café Müller (business, 12.50, taxable)\n");
    // Compares whole records and not only their texts: flags, amount, status and the record that
    // was there before all have to agree.
    EXPECT_EQ(records_of(added.read_file("MAR85.MON")), records_of(typed.read_file("MAR85.MON")));
    const KelmRun agenda_added = run_kelm("-D . agenda --date 3/16/85", added.dir(), kToday);
    const KelmRun agenda_typed = run_kelm("-D . agenda --date 3/16/85", typed.dir(), kToday);
    EXPECT_EQ(agenda_added.out, agenda_typed.out);
    // Two empty outputs would also be equal, so this makes sure that the agenda shows the item at
    // all.
    EXPECT_NE(agenda_added.out.find("Café Müller"), std::string::npos) << agenda_added.out;

    // This organiser starts only after the command has finished. With one already running in the
    // folder, add gives up with status 3 and stores nothing.
    open_day_list(added, "3/15/85");
    added.press('+');
    EXPECT_EQ(added.text(0, 2, 39) + added.text(0, 3, 39) + added.text(0, 4, 39) + added.text(0, 5, 39), typed_rows);
    added.quit();
}

TEST(AddCommand, APerpetualItemIsStoredAsThePerpetualListStoresIt) {
    TempFolder folder;
    const KelmRun run = run_kelm("-D . add --every week --obligation 3/19/85 9am Team", folder.path(), kToday);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Added every Tuesday from Tue 03/19/85 9:00A Team (obligation)\n");
    // The 3 is the weekday counted from Sunday as 1, so it means Tuesday, the day 19 March 1985
    // falls on. The date given becomes the start of the recurrence.
    Record expected = perpetual(accountant::recurrence_code(accountant::Recurrence::kWeekly, 3), "Team", 900, march(19));
    // The folder was empty, so the command has to create the perpetual file, and the one record
    // must be all it holds.
    EXPECT_EQ(records_of(folder.read_file("PERPETS.MRT")), std::vector<Record>{expected});
    // 26 March is seven days after the start, so this finds a repeated occurrence and not the
    // first one.
    EXPECT_NE(run_kelm("-D . agenda --date 3/26/85", folder.path(), kToday).out.find("Team"), std::string::npos);
}

// A full month, day, notepad or card store, a refusal, a dry run and a
// running organiser: a message, a status, and every file as it was.
TEST(AddCommand, NothingIsWrittenWhenItCannotAllBeStored) {
    // Both lists are filled exactly to their limit, 50 in a day and 300 in a month, so a single
    // further item is too many. The full month puts its records on the 20th, which leaves the 16th
    // empty and makes the month's limit the one that is hit.
    std::vector<Record> full_day(50, item(march(16), 900, "busy"));
    std::vector<Record> full_month(300, item(march(20), 900, "busy"));
    // The message is only a part of what is expected on the error output. Status 1 stands for a
    // store without room, 2 for words that are refused, and 0 for the dry run, which succeeds
    // without storing.
    struct Case {
        const char* name;
        std::function<void(TempFolder&)> prepare;
        std::string args;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a full day", [&](TempFolder& f) { f.write_file("MAR85.MON", file_image(full_day)); },
         "add 3/16/85 Dentist", 1, "too many appts for this day"},
        {"a full month", [&](TempFolder& f) { f.write_file("MAR85.MON", file_image(full_month)); },
         "add 3/16/85 Dentist", 1, "too many appts in this month"},
        {"a month filled by perpetual instances", [&](TempFolder& f) {
             // 270 records leave 30 places, one fewer than the 31 days of March that a daily item
             // can fill. The month file alone has room, so the command has to count the instances
             // as well.
             f.write_file("MAR85.MON", file_image(std::vector<Record>(270, item(march(20), 900, "busy"))));
             f.write_file("PERPETS.MRT", file_image({perpetual(accountant::recurrence_code(accountant::Recurrence::kDaily, 0))}));
         }, "add 3/16/85 Dentist", 1, "too many appts in this month"},
        {"a full notepad", [](TempFolder& f) { f.write_file("NOTES.NP", full_notepad(notepad::kNotepadCapacity)); },
         "note 'one more line'", 1, "Notepad FULL!"},
        {"a full card store", [](TempFolder& f) { f.write_file("ROLODISK.MRT", full_card_store(rolodisk::kCardFileCapacity + rolodisk::kStoreReserve)); },
         "card 'Zed' 'Street 1'", 1, "Rolodisk FULL"},
        {"a time that is none", [](TempFolder&) {}, "add 3/16/85 25:00 Dentist", 2, "looks like a time"},
        {"a day back", [](TempFolder&) {}, "add -1d Dentist", 2, "'-1d' is no date add takes: give today, tomorrow"},
        {"a card of seven lines", [](TempFolder&) {}, "card 1 2 3 4 5 6 7", 2, "six lines"},
        {"a card line too long", [](TempFolder&) {}, "card 'A name far longer than the field'", 2, "25 fit"},
        {"a dry run", [](TempFolder&) {}, "add --dry-run 3/16/85 Dentist", 0, ""},
    };
    for (const Case& c : cases) {
        // Each case gets a folder of its own, so files left by one cannot hide or cause a failure
        // in the next.
        TempFolder folder;
        c.prepare(folder);
        const auto before = std::filesystem::directory_iterator(folder.path());
        // Keyed by name, because a directory is listed in no particular order. The snapshot is
        // taken after prepare and before the run, so it holds just what the command found.
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const auto& entry : before) files[entry.path().filename().string()] = folder.read_file(entry.path().filename().string());
        const KelmRun run = run_kelm("-D . " + c.args, folder.path(), kToday);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        // An empty message is found in any text, so for the dry run this line checks nothing and
        // the status and the files decide.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        std::map<std::string, std::vector<std::uint8_t>> after;
        // The folder is listed again, since the first iterator is used up and would not show new
        // files. The lock file is left out: it may remain after a run and is no data.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename() != ".kelm.lock")
                after[entry.path().filename().string()] = folder.read_file(entry.path().filename().string());
        // Names and contents both count, so a refused command that created an empty month file
        // would fail here too.
        EXPECT_EQ(after, files) << c.name;
    }

    TempFolder running;
    // The result is kept in a variable so that the lock object lives until the end of the test. A
    // temporary would be destroyed before add runs, and the folder would no longer count as taken.
    const platform::Expected<platform::FolderLock> organiser = platform::FolderLock::take(running.path());
    const KelmRun busy = run_kelm("-D . add 3/16/85 Dentist", running.path(), kToday);
    // Status 3 is kept for a folder in use, apart from 1 for no room and 2 for refused words, so a
    // script can tell that trying again later may help.
    EXPECT_EQ(busy.status, 3) << busy.err;
    EXPECT_FALSE(running.has_file("MAR85.MON"));
}

TEST(NoteAndCardCommands, AppendALineAndAddACardAsTheScreensDo) {
    TempFolder folder;
    // The length is given because the text contains NULs; without it the string would end after
    // "first". Eight bytes are the five letters and three NULs.
    folder.write_file("work.NP", std::string("first\0\0\0\0", 8));
    EXPECT_EQ(run_kelm("-D . note --pad work 'second line'", folder.path()).out, "Added to work.NP, line 2: second line\n");
    const std::string long_text(30, 'a');
    // The two words of 30 letters make one note of 61 characters with the space between them. That
    // is too long for a single line, so it is broken at the space and stored as two.
    EXPECT_EQ(run_kelm("-D . note --pad work " + long_text + " " + long_text, folder.path()).status, 0);
    const std::vector<std::uint8_t> pad = folder.read_file("work.NP");
    // Lines are separated by single NULs, and the new ones go in front of the closing NULs and not
    // behind them. "first" and "second line" with a NUL each make the 18 bytes.
    EXPECT_EQ(std::string(pad.begin(), pad.end()),
              std::string("first\0second line\0", 18) + long_text + '\0' + long_text + std::string("\0\0\0\0", 4));
    EXPECT_EQ(run_kelm("-D . note --list", folder.path()).out, "work\n");

    // The input has a small first letter, trailing blanks, an empty line in the middle and a UTF-8
    // ü, so that each change made on storing shows in the comparison below.
    folder.write_file("card.txt", "müller, Hans  \nHauptstr. 1\n\nhans@example.org\n");
    // Goes through the shell because the card text comes from standard input and the reply is
    // caught in a file. The cd lets both plain file names resolve inside the test's folder.
    const std::string command = "cd '" + folder.path().string() + "' && " KELM_PROGRAM " -D . card < card.txt > said.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::uint8_t> cards = folder.read_file("ROLODISK.MRT");
    // The name gets a capital and loses its trailing blanks, while the empty third line is kept.
    // Five newlines separate the card's six lines, of which the last two are empty.
    constexpr char kStored[] = "M\x81ller, Hans\nHauptstr. 1\n\nhans@example.org\n\n\0\0\0";  // and the last NUL
    EXPECT_EQ(std::string(cards.begin(), cards.end()), std::string(kStored, sizeof kStored));
    // What was stored is said, as search shows it, not what was typed.
    const std::vector<std::uint8_t> said = folder.read_file("said.txt");
    // The reply is UTF-8 again and leaves out the empty line that the file keeps.
    EXPECT_EQ(std::string(said.begin(), said.end()), "Added the card Müller, Hans / Hauptstr. 1 / hans@example.org\n");
    // A dry run reports the card as it would be stored, so the name already has its capital: a
    // becomes A, while the second line stays b.
    EXPECT_EQ(run_kelm("-D . card --dry-run a b", folder.path()).out, "Would add the card A / b (dry run, nothing written)\n");
}

}  // namespace
}  // namespace kelm::test
