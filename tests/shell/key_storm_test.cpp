// SPDX-License-Identifier: MIT
// Many thousands of random keys and pasted runs of text across every module,
// run after run in one data folder. After each run every file loads whole, and
// what each module held at the end is what the next run reads back.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "model/accountant/book.h"
#include "model/calculator/machine.h"
#include "model/notepad/notepad.h"
#include "model/rolodisk/card_file.h"
#include "storage/storage.h"
#include "support/full_files.h"
#include "support/harness.h"

namespace kelm::test {
namespace {

constexpr std::size_t kCapacity = shell::Organiser::kNotepadCapacity;

// Every key the program acts on but Ctrl-C, which leaves without saving, and
// Esc, which would end the run at the function menu (F1..F4 move between the
// modules); Esc comes rarely, from key().
const std::vector<int> kKeys = {key::kF1,   key::kF2,   key::kF3,    key::kF4,   key::kF5,   key::kF6,
                                key::kF7,   key::kF8,   key::kF9,    key::kF10,  key::kHome, key::kEnd,
                                key::kUp,   key::kDown, key::kLeft,  key::kRight, key::kPgUp, key::kPgDn,
                                key::kIns,  key::kDel,  key::kTab,   key::kEnter, key::kBackspace};

class Storm {
public:
    explicit Storm(std::uint32_t seed) : m_random(seed) {}

    // One key: a key of the table, or a typed character.
    int key() {
        if (pick(400) == 0) return key::kEsc;
        if (pick(3) == 0) return kKeys[pick(kKeys.size())];
        return static_cast<int>(32 + pick(95));
    }
    // A pasted run of text: letters, digits, signs and line ends at once.
    std::vector<int> paste() {
        std::vector<int> text(10 + pick(120));
        for (int& c : text) c = pick(15) == 0 ? key::kEnter : static_cast<int>(32 + pick(95));
        return text;
    }
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }

private:
    std::mt19937 m_random;
};

void copy_files(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const auto& entry : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

// Ends the run: Esc and RETURN until the program leaves, or a hang-up.
void finish(Harness& s, bool hang_up) {
    if (hang_up) s.platform().hang_up();
    for (int i = 0; i < 40 && !s.finished(); ++i) s.press(i % 4 == 3 ? key::kEnter : key::kEsc);
    s.settle();
}

// Loads every file the run left, as the next run would, and compares what
// each module holds with what the ended run held.
void expect_read_back_whole(Harness& s, int run) {
    platform::Files files(s.dir(), {});
    storage::Storage storage(files);
    shell::Organiser& ended = s.organiser();
    accountant::AppointmentBook book;
    notepad::Notepad notes(kCapacity);
    rolodisk::CardFile cards(kCapacity * 2 / 3);
    calculator::AddingMachine machine;
    const std::string& notepad_field = ended.notepad().name();
    notes.rename(notepad_field.substr(0, notepad_field.find(' ')));
    const int key = ended.appointment_book().month.loaded_key();
    ASSERT_NO_THROW({
        book.perpetuals.load(storage);
        book.month.load(storage, accountant::year_of_key(key), accountant::month_of_key(key));
        notes.load(storage);
        cards.load(storage);
        machine.load(storage);
    }) << "run " << run;
    EXPECT_TRUE(storage.take_new_cuts().empty()) << "run " << run;
    EXPECT_EQ(book.perpetuals.file_bytes(), ended.appointment_book().perpetuals.file_bytes()) << "run " << run;
    EXPECT_EQ(book.month.records().file_bytes(), ended.appointment_book().month.records().file_bytes()) << "run " << run;
    const auto same = [](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    };
    EXPECT_TRUE(same(notes.buffer().file_image(), ended.notepad().buffer().file_image())) << "run " << run;
    EXPECT_TRUE(same(cards.store().file_image(), ended.card_file().store().file_image())) << "run " << run;
    EXPECT_TRUE(same(machine.tape().file_image(), ended.adding_machine().tape().file_image())) << "run " << run;
}

TEST(KeyStorm, RandomKeysAndPastesInEveryModuleLoseNoStoredLine) {
    constexpr int kRuns = 12;
    constexpr int kKeysPerRun = 1500;
    Storm storm(20261220);
    std::unique_ptr<Harness> previous;
    int typed_in_all = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto s = std::make_unique<Harness>();
        if (previous) {
            copy_files(previous->dir(), s->dir());
        } else {
            s->write_readable_config();
            // Full files the first time, so the storm meets every buffer's limit.
            for (const DataFile& f : full_data_files(kCapacity)) s->write_file(f.name, f.bytes);
        }
        s->start_at_menu();
        int typed = 0;
        for (; typed < kKeysPerRun && !s->finished();) {
            if (storm.pick(40) == 0) {
                for (int c : storm.paste()) s->platform().push_key(c), ++typed;
            } else {
                for (int i = 0; i < 16; ++i) s->platform().push_key(storm.key()), ++typed;
            }
            s->settle();
        }
        typed_in_all += typed;
        finish(*s, run % 3 == 2);
        ASSERT_TRUE(s->finished()) << "run " << run << "\n" << s->dump();
        EXPECT_EQ(s->exit_status(), 0) << "run " << run;
        expect_read_back_whole(*s, run);
        previous = std::move(s);
    }
    EXPECT_GT(typed_in_all, 10000) << "the runs were not cut short by Esc at the function menu";
}

}  // namespace
}  // namespace kelm::test
