// SPDX-License-Identifier: MIT
// The Notepad through a storage over a folder of its own: loading and saving
// named notepads, the name rule, and putting back the edit line at the end.
#include "model/notepad/notepad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/notepad/notepad_file.h"
#include "platform/files.h"
#include "storage/storage.h"
#include "support/temp_folder.h"

namespace kelm::notepad {
namespace {

using Lines = std::vector<std::string>;
using test::notepad_file;
using test::notepad_lines;

// Lines taking exactly `bytes` bytes with their NULs, none longer than 40.
Lines filler(std::size_t bytes) {
    Lines lines;
    while (bytes > 0) {
        // Up to 40 characters and the NUL.
        std::size_t take = std::min<std::size_t>(bytes, 41);
        // With 42 bytes left, take drops from 41 to 40, so that 2 remain for a line of one
        // character instead of 1 for none. A call with 1 byte cannot be met.
        if (bytes - take == 1) --take;  // no line can be empty
        lines.push_back(std::string(take - 1, 'f'));
        bytes -= take;
    }
    return lines;
}

class NotepadFiles : public ::testing::Test {
protected:
    // Overwrites only as many characters as the text has. A shorter text leaves the rest of the
    // line as it was, so it needs a blank line under it.
    void type_over_edit_line(std::string_view text) {
        NotepadBuffer::EditLine& line = notepad.buffer().edit_line();
        std::copy(text.begin(), text.end(), line.begin());
    }
    // Saves under the name the notepad has now; the argument only chooses the file read back, so
    // the two must agree.
    Lines saved(const std::string& name = "NOTES.NP") {
        notepad.save(storage);
        return notepad_lines(folder.read_file(name));
    }

    // The order of these members matters: files is built from the folder's path and storage from
    // files, and they are destroyed in reverse.
    test::TempFolder folder;
    platform::Files files{folder.path(), {}};
    storage::Storage storage{files};
    // A small capacity brings the store limits within reach of a few lines.
    Notepad notepad{1000};
};

TEST_F(NotepadFiles, LoadedNotepadSavesByteForByte) {
    const std::vector<std::uint8_t> file = notepad_file({"one", "two", "three"});
    folder.write_file("NOTES.NP", file);
    notepad.load(storage);
    EXPECT_EQ(notepad.buffer().line_at(notepad.buffer().current()), "one");
    EXPECT_FALSE(notepad.edit_line_out());
    notepad.save(storage);
    // Compares raw bytes, so the three zeros at the end are covered as well as the lines.
    EXPECT_EQ(folder.read_file("NOTES.NP"), file);
}

TEST_F(NotepadFiles, ARenamedNotepadLoadsItsOwnFileOrStartsEmpty) {
    folder.write_file("NOTES.NP", notepad_file({"default text"}));
    folder.write_file("work.NP", notepad_file({"work text"}));
    notepad.load(storage);
    // The new name decides which file the next load and save use; the text changes with the load.
    notepad.rename("work");
    notepad.load(storage);
    EXPECT_EQ(saved("work.NP"), (Lines{"work text"}));

    notepad.rename("new.txt");
    notepad.load(storage);
    EXPECT_TRUE(notepad.buffer().at_terminator(0)) << "nothing of work.NP is left";
    notepad.save(storage);
    // The extension typed is dropped, so "new.txt" is saved as new.NP, and the empty text is its
    // three zeros.
    EXPECT_EQ(folder.read_file("new.NP"), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(notepad_lines(folder.read_file("NOTES.NP")), (Lines{"default text"}));
}

// The name is held as 8 characters padded with blanks, then "NP" and a blank, 11 in all. Longer
// names are cut, and a point in first place leaves all 8 blank.
TEST(NotepadName, TypedNameUpToEightCharactersEndedByAPointOrABlank) {
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"work", "work    NP "},      {"memo.txt", "memo    NP "}, {"two words", "two     NP "},
        {"ABCDEFGH", "ABCDEFGHNP "},  {"ABCDEFGHIJ", "ABCDEFGHNP "}, {".hidden", "        NP "},
    };
    for (const auto& c : cases) {
        Notepad notepad(2000);
        EXPECT_EQ(notepad.name(), kDefaultName);
        notepad.rename(c.typed);
        EXPECT_EQ(notepad.name(), c.name) << c.typed;
    }
}

// However little room is left, the line typed last is in the file: past the
// store margin it goes into the reserve, past the reserve in at any cost.
TEST_F(NotepadFiles, PutBackKeepsTheTypedLineWhateverRoomIsLeft) {
    // Fetching "x" frees 2 bytes, so the text is filler + 1 long when the typed line goes in. For
    // 954 that is 955 + 41 = 996, and the file image of 998 still fits the 1000 bytes.
    const struct {
        const char* what;
        std::size_t filler_bytes;
        bool store_refused;
    } cases[] = {
        {"with room to spare", 100, false},
        {"past the store margin", 847, true},
        {"past the reserve", 954, true},  // the text ends where a loaded file may end
    };
    const std::string typed(40, 'y');
    for (const auto& c : cases) {
        Lines lines = filler(c.filler_bytes);
        // "x" is the line that gets fetched and typed over, so it has to be first, where a load
        // puts the current line.
        lines.insert(lines.begin(), "x");
        folder.write_file("NOTES.NP", notepad_file(lines));
        notepad.load(storage);
        // "x" with its NUL and the terminator add 3; a load that cut the filler would show here.
        ASSERT_EQ(notepad.buffer().used(), c.filler_bytes + 3) << c.what;
        notepad.fetch_edit_line();
        type_over_edit_line(typed);
        if (c.store_refused) {
            // This failed attempt must not lose the line, as put_back() below has to store the
            // same one.
            EXPECT_EQ(notepad.store_edit_line(), NotepadBuffer::Store::kRefused) << c.what;
            EXPECT_TRUE(notepad.edit_line_out()) << c.what << ": a refused line stays out";
        }
        notepad.put_back();
        EXPECT_FALSE(notepad.edit_line_out()) << c.what;
        // The typed line takes the place of "x", with the filler behind it untouched.
        lines.front() = typed;
        EXPECT_EQ(saved(), lines) << c.what;
        notepad.load(storage);
        EXPECT_EQ(saved(), lines) << c.what << ": the next start reads it back whole";
    }
}

// A line that is not out must not go in a second time.
TEST_F(NotepadFiles, PutBackStoresOnlyALineThatIsOut) {
    // Each action ends the state of having a line out in its own way. If put_back() stored
    // regardless, "one" would appear twice, or come back after being dropped.
    const struct {
        const char* what;
        void (*act)(Notepad&, storage::Storage&);
        Lines saved;
    } cases[] = {
        {"stored", [](Notepad& n, storage::Storage&) { (void)n.store_edit_line(); }, {"one", "two"}},
        {"dropped", [](Notepad& n, storage::Storage&) { n.drop_edit_line(); }, {"two"}},
        {"reloaded", [](Notepad& n, storage::Storage& s) { n.load(s); }, {"one", "two"}},
    };
    for (const auto& c : cases) {
        // Written anew each round, because the save at the end of the round changes the file.
        folder.write_file("NOTES.NP", notepad_file({"one", "two"}));
        notepad.load(storage);
        notepad.fetch_edit_line();
        c.act(notepad, storage);
        EXPECT_FALSE(notepad.edit_line_out()) << c.what;
        notepad.put_back();
        EXPECT_EQ(saved(), c.saved) << c.what;
    }
}

TEST_F(NotepadFiles, BlankEditLineGoesInFrontOfTheCurrentLine) {
    folder.write_file("NOTES.NP", notepad_file({"one", "two"}));
    notepad.load(storage);
    // "one" and its NUL take 4 bytes, so this makes "two" at 4 the current line.
    notepad.buffer().set_current(notepad.buffer().next_line(0));
    // Unlike a fetch, this takes nothing out of the text, so "two" is still there after the save.
    notepad.open_blank_edit_line();
    EXPECT_TRUE(notepad.edit_line_out());
    type_over_edit_line("new");
    notepad.put_back();
    EXPECT_EQ(saved(), (Lines{"one", "new", "two"}));
}

}  // namespace
}  // namespace kelm::notepad
