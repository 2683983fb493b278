// SPDX-License-Identifier: MIT
// A failed system call at each step of loading and saving every kind of data
// file loses nothing: the load stops or the save fails, with a reason of
// reading or of writing, and every file on disk is whole, with nothing left
// beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "model/accountant/book.h"
#include "model/calculator/machine.h"
#include "model/notepad/notepad.h"
#include "model/rolodisk/card_file.h"
#include "shell/organiser.h"
#include "storage/storage.h"
#include "support/faulty_calls.h"
#include "support/full_files.h"
#include "support/temp_folder.h"

namespace kelm::test {
namespace {

constexpr std::size_t kCapacity = shell::Organiser::kNotepadCapacity;

// Every module's data, loaded and saved in the organiser's order.
struct Modules {
    accountant::AppointmentBook book;
    notepad::Notepad notes{kCapacity};
    rolodisk::CardFile cards{kCapacity * 2 / 3};
    calculator::AddingMachine machine;

    void load(storage::Storage& storage) {
        machine.load(storage);
        cards.load(storage);
        book.perpetuals.load(storage);
        notes.load(storage);
        book.month.load(storage, 1985, 3);
    }
    // Tries every file, as the exit sequence does; returns the reasons of those that failed.
    std::vector<std::string> save(storage::Storage& storage) {
        std::vector<std::string> failed;
        for (const auto& save : std::initializer_list<std::function<void()>>{
                 [&] { book.perpetuals.save(storage); }, [&] { book.month.save(storage); },
                 [&] { notes.save(storage); }, [&] { cards.save(storage); }, [&] { machine.save(storage); }}) {
            try {
                save();
            } catch (const storage::SaveFailed& failure) {
                failed.push_back(failure.reason());
            }
        }
        return failed;
    }
};

std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(FaultInjection, AFailedCallAtAnyStepOfLoadOrSaveLosesNothing) {
    const std::vector<DataFile> full = full_data_files(kCapacity);
    std::set<std::string> names;
    for (const DataFile& f : full) names.insert(f.name);
    for (const int error : {EIO, ENOSPC}) {
        int steps = 0;
        for (int n = 1;; ++n) {
            TempFolder folder;
            for (const DataFile& f : full) folder.write_file(f.name, f.bytes);
            FaultyCalls calls;
            platform::Files files(folder.path(), {}, calls);
            storage::Storage storage(files);
            calls.fail_nth(n, error);
            Modules modules;
            bool loaded = true;
            try {
                modules.load(storage);
            } catch (const storage::LoadFailed& failure) {
                loaded = false;  // the organiser ends here and saves nothing
                EXPECT_EQ(failure.reason(), error == EIO ? "read error" : "disk full") << "at call " << n;
            }
            // Whichever step of a save failed, its reason is one of writing.
            const std::vector<std::string> failed = loaded ? modules.save(storage) : std::vector<std::string>{};
            for (const std::string& reason : failed)
                EXPECT_EQ(reason, error == EIO ? "write error" : "disk full") << "at call " << n;
            for (const DataFile& f : full) EXPECT_EQ(folder.read_file(f.name), f.bytes) << f.name << " at call " << n;
            EXPECT_EQ(names_in(folder.path()), names) << "at call " << n;
            if (!calls.fired()) {
                EXPECT_TRUE(failed.empty()) << "without a fault every file is saved";
                EXPECT_TRUE(storage.take_new_cuts().empty()) << "full files fit their buffers";
                break;
            }
            steps = n;
        }
        EXPECT_GT(steps, 50) << "every call of the loads and saves was made to fail";
    }
}

}  // namespace
}  // namespace kelm::test
