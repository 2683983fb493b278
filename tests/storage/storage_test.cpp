// SPDX-License-Identifier: MIT
// Whole-file loads and saves through name fields: mapping, case, cutting,
// unreadable files, atomic replacement that keeps modes and links, and the
// folder check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/files.h"
#include "storage/storage.h"
#include "support/faulty_calls.h"
#include "support/harness.h"
#include "support/temp_folder.h"

namespace kelm::storage {
namespace {

using test::FaultyCalls;

TEST(FileNames, NameFieldsMapToFileNames) {
    struct Case { const char* field; const char* name; };
    for (auto c : {Case{"CALC    MRT", "CALC.MRT"}, Case{"ROLODISKMRT", "ROLODISK.MRT"}, Case{"work    NP ", "work.NP"},
                   Case{"PERPETS MRT", "PERPETS.MRT"}, Case{"MAR85   MON", "MAR85.MON"}, Case{"NOEXT      ", "NOEXT"},
                   Case{"        NP ", "_.NP"}, Case{"../x    NP ", ".._x.NP"},
                   Case{"Caf\x82    NP ", "Caf\xC3\xA9.NP"}, Case{"\x9A\x81ro    NP ", "\xC3\x9C\xC3\xBCro.NP"}})
        EXPECT_EQ(platform::file_name_of(c.field), c.name) << c.field;
}

// Storage over a data folder of its own, with no support folder and no console.
class StorageTest : public ::testing::Test {
protected:
    test::TempFolder harness;
    platform::Files files{harness.path(), {}};
    Storage storage{files};
};

TEST_F(StorageTest, MissingFileLeavesTheBufferAsItWas) {
    std::vector<std::uint8_t> buffer(8, 0xAA);
    EXPECT_FALSE(storage.load_file("NONE    MRT", buffer));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(8, 0xAA));
    harness.write_file("EMPTY.MRT", std::vector<std::uint8_t>{});
    EXPECT_TRUE(storage.load_file("EMPTY   MRT", buffer));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(8, 0xAA));
}

// A cut file is reported once, and its whole contents are copied aside before
// the first save over it, beside any copy an earlier run set aside.
TEST_F(StorageTest, LongerFileIsCutAtTheBufferAndKeptAsideAtTheFirstSave) {
    harness.write_file("BIG.MRT", std::string(100, 'x'));
    harness.write_file("BIG.MRT~", "an earlier copy");
    std::vector<std::uint8_t> buffer(10, 0);
    EXPECT_TRUE(storage.load_file("BIG     MRT", buffer));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(10, 'x'));
    const std::vector<CutFile> cut = storage.take_new_cuts();
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].name, "BIG.MRT");
    EXPECT_EQ(cut[0].size, 100u);
    EXPECT_EQ(cut[0].kept, 10u);
    EXPECT_TRUE(storage.take_new_cuts().empty());

    storage.save_file("BIG     MRT", buffer);
    storage.save_file("BIG     MRT", buffer);
    EXPECT_EQ(harness.read_file("BIG.MRT"), buffer);
    EXPECT_EQ(harness.read_file("BIG.MRT~1"), std::vector<std::uint8_t>(100, 'x'));
    EXPECT_EQ(harness.read_file("BIG.MRT~").size(), 15u) << "an earlier copy is never replaced";
    EXPECT_FALSE(harness.has_file("BIG.MRT~2")) << "one copy, at the first save only";
}

// A file that fits is not cut; the files that are only read are never saved,
// so they are not reported either.
TEST_F(StorageTest, FilesThatFitAndReadOnlyFilesAreNotReportedCut) {
    harness.write_file("FITS.MRT", std::string(10, 'x'));
    harness.write_file("CONFIG.MRT", std::string(40, 'x'));
    std::vector<std::uint8_t> buffer(10, 0);
    storage.load_file("FITS    MRT", buffer);
    storage.load_file("CONFIG  MRT", buffer);
    EXPECT_TRUE(storage.take_new_cuts().empty());
}

// A file that exists but cannot be read fails the load with its reason, the
// buffer untouched, and no later save replaces it.
TEST(StorageUnreadable, LoadFailsAndTheFileIsNeverWrittenOver) {
    struct Case {
        const char* what;
        FaultyCalls::Call call;
        int error;
        const char* reason;
    };
    for (const Case c : {Case{"no permission to open", test::FaultyCalls::Call::kOpen, EACCES, "no permission"},
                         Case{"an input error", test::FaultyCalls::Call::kRead, EIO, "read error"},
                         Case{"a named pipe", test::FaultyCalls::Call::kAny, 0, "not a plain file"}}) {
        test::TempFolder folder;
        if (c.error == 0) {
            ASSERT_EQ(::mkfifo((folder.path() / "NOTES.NP").c_str(), 0600), 0);
        } else {
            folder.write_file("NOTES.NP", "precious");
        }
        test::FaultyCalls calls;
        if (c.error != 0) calls.fail_on("NOTES.NP", c.call, c.error);
        platform::Files files(folder.path(), {}, calls);
        Storage storage(files);
        std::vector<std::uint8_t> buffer(64, 0xAA);
        try {
            storage.load_file("NOTES   NP ", buffer);
            ADD_FAILURE() << c.what << ": the load did not fail";
        } catch (const LoadFailed& failed) {
            EXPECT_EQ(failed.file(), "NOTES.NP") << c.what;
            EXPECT_EQ(failed.reason(), c.reason) << c.what;
        }
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(64, 0xAA)) << c.what;
        calls.clear();
        storage.save_file("NOTES   NP ", std::vector<std::uint8_t>{0, 0, 0});
        if (c.error == 0) EXPECT_TRUE(std::filesystem::is_fifo(folder.path() / "NOTES.NP")) << c.what;
        else EXPECT_EQ(folder.read_file("NOTES.NP").size(), 8u) << c.what;
    }
}

// A save keeps the replaced file's mode, so private files stay private; a new
// file gets the user's umask.
TEST_F(StorageTest, SavesKeepTheModeOfTheFileTheyReplace) {
    const std::vector<std::uint8_t> bytes{'n', 0, 0};
    for (const mode_t mode : {0600, 0640, 0755}) {
        harness.write_file("NOTES.NP", "old");
        ASSERT_EQ(::chmod((harness.path() / "NOTES.NP").c_str(), mode), 0);
        storage.save_file("NOTES   NP ", bytes);
        struct stat st {};
        ASSERT_EQ(::stat((harness.path() / "NOTES.NP").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    }
    // The owner and group too, where the user may give them (as root).
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((harness.path() / "NOTES.NP").c_str(), 1234, 5678), 0);
        storage.save_file("NOTES   NP ", bytes);
        struct stat st {};
        ASSERT_EQ(::stat((harness.path() / "NOTES.NP").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    const mode_t before = ::umask(027);
    storage.save_file("NEW     NP ", bytes);
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat((harness.path() / "NEW.NP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A data file that is a symbolic link (to another folder, through a second
// link) is saved through it: the link stays, its target gets the bytes, and no
// temporary file is left in either folder.
TEST_F(StorageTest, ALinkedFileIsSavedThroughTheLink) {
    test::TempFolder elsewhere;
    elsewhere.write_file("notes-real", "old");
    std::filesystem::create_symlink(elsewhere.path() / "notes-real", elsewhere.path() / "notes-link");
    std::filesystem::create_symlink(elsewhere.path() / "notes-link", harness.path() / "NOTES.NP");
    const std::vector<std::uint8_t> one_bytes{'n', 'e', 'w', 0, 0, 0};
    std::vector<std::uint8_t> buffer(16, 0);
    ASSERT_TRUE(storage.load_file("NOTES   NP ", buffer));
    EXPECT_EQ(buffer[0], 'o');
    storage.save_file("NOTES   NP ", one_bytes);
    EXPECT_TRUE(std::filesystem::is_symlink(harness.path() / "NOTES.NP"));
    EXPECT_TRUE(std::filesystem::is_symlink(elsewhere.path() / "notes-link"));
    EXPECT_EQ(elsewhere.read_file("notes-real"), one_bytes);
    for (const auto* folder : {&harness.path(), &elsewhere.path()})
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(*folder), {}), folder == &harness.path() ? 1 : 2);
}

// In a folder shared with other programs a save never goes through a link: a
// plain file is replaced, a link or a folder is refused, a new file is never
// put over anything, and a removal takes the link itself.
TEST(SharedFolderSaves, NeverGoThroughALink) {
    using Target = platform::Files::Target;
    test::TempFolder dir, outside;
    outside.write_file("victim", "untouched");
    std::filesystem::create_symlink(outside.path() / "victim", dir.path() / "linked.ics");
    std::filesystem::create_directory(dir.path() / "folder.ics");
    dir.write_file("plain.ics", "old");
    platform::Files files(dir.path(), {});
    const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};
    struct Case {
        const char* name;
        Target target;
        int error;
    };
    for (const Case& c : {Case{"plain.ics", Target::kPlainFile, 0}, Case{"linked.ics", Target::kPlainFile, EINVAL},
                          Case{"folder.ics", Target::kPlainFile, EISDIR}, Case{"plain.ics", Target::kNewFile, EEXIST},
                          Case{"linked.ics", Target::kNewFile, EEXIST}, Case{"fresh.ics", Target::kNewFile, 0}})
        EXPECT_EQ(files.write(c.name, bytes, c.target).value_or(platform::Failure{}).error, c.error) << c.name;
    EXPECT_EQ(dir.read_file("plain.ics"), bytes);
    EXPECT_EQ(dir.read_file("fresh.ics"), bytes);
    EXPECT_EQ(files.remove("linked.ics"), std::nullopt);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "linked.ics"));
    EXPECT_EQ(outside.read_file("victim"), (std::vector<std::uint8_t>{'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'}));
    EXPECT_EQ(files.remove("folder.ics").value_or(platform::Failure{}).error, EISDIR);
    EXPECT_EQ(files.remove("missing.ics").value_or(platform::Failure{}).error, ENOENT);
    // A name in a folder of the folder is saved there, and not through a linked folder.
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_directory_symlink(outside.path(), dir.path() / "away");
    EXPECT_EQ(files.write("sub/item", bytes, Target::kPlainFile), std::nullopt);
    EXPECT_EQ(dir.read_file("sub/item"), bytes);
    EXPECT_NE(files.write("away/item", bytes, Target::kPlainFile), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "item"));
}

// Whatever stands under the temporary file's name (here a link to a file
// outside the folder) is refused and left alone; the save takes another name.
TEST_F(StorageTest, APlantedTemporaryFileCannotRedirectTheSave) {
    test::TempFolder outside;
    outside.write_file("victim", "untouched");
    std::filesystem::create_symlink(outside.path() / "victim", harness.path() / "NOTES.NP.new");
    const std::vector<std::uint8_t> bytes{'n', 0, 0};
    storage.save_file("NOTES   NP ", bytes);
    EXPECT_EQ(harness.read_file("NOTES.NP"), bytes);
    EXPECT_EQ(outside.read_file("victim").size(), 9u);
    EXPECT_TRUE(std::filesystem::is_symlink(harness.path() / "NOTES.NP.new"));
    EXPECT_FALSE(harness.has_file("NOTES.NP.new1"));
}

// The folder as opened is the one written, even after it is renamed.
TEST_F(StorageTest, SavesFollowTheFolderWhenItIsRenamed) {
    const std::filesystem::path moved = harness.path().string() + "-moved";
    std::filesystem::rename(harness.path(), moved);
    const std::vector<std::uint8_t> bytes{'n', 0, 0};
    EXPECT_NO_THROW(storage.save_file("NOTES   NP ", bytes));
    EXPECT_TRUE(std::filesystem::is_regular_file(moved / "NOTES.NP"));
    std::filesystem::rename(moved, harness.path());
}

// The start-up check creates, renames and removes a file, and leaves nothing.
TEST(FolderCheck, TellsWhetherFilesCanBeSaved) {
    test::TempFolder folder;
    test::FaultyCalls calls;
    platform::Files files(folder.path(), {}, calls);
    const auto error_of = [](const std::optional<platform::Failure>& failure) { return failure ? failure->error : 0; };
    EXPECT_EQ(error_of(files.check_writable()), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
    calls.fail_nth(1, EROFS);
    EXPECT_EQ(error_of(files.check_writable()), EROFS);
    calls.fail_nth(3, ENOSPC);  // the rename
    EXPECT_EQ(error_of(files.check_writable()), ENOSPC);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);

    test::TempFolder gone;
    platform::Files in_gone(gone.path(), {});
    std::filesystem::remove(gone.path());
    EXPECT_EQ(in_gone.check_writable().value_or(platform::Failure{}).reason, "folder gone");
    std::filesystem::create_directory(gone.path());
}

// The same words for a load and a save, but an input/output error is one of
// reading in a load and of writing in a save.
TEST(FailureReasons, ErrorNumbersInShortWords) {
    struct Case { int error; const char* load; const char* save; };
    for (auto c : {Case{ENOSPC, "disk full", "disk full"}, Case{EDQUOT, "disk full", "disk full"},
                   Case{EFBIG, "file-size limit", "file-size limit"}, Case{EACCES, "no permission", "no permission"},
                   Case{EROFS, "no permission", "no permission"}, Case{ENOENT, "folder gone", "folder gone"},
                   Case{EIO, "read error", "write error"}, Case{EINVAL, "not a plain file", "not a plain file"}}) {
        EXPECT_EQ(platform::failure_reason(c.error), c.load) << c.error;
        EXPECT_EQ(platform::save_failure(c.error).reason, c.save) << c.error;
    }
}

TEST_F(StorageTest, LowerCaseFilesAreFoundAndWrittenBackUnderTheirName) {
    harness.write_file("calc.mrt", "abc");
    std::vector<std::uint8_t> buffer(3, 0);
    EXPECT_TRUE(storage.load_file("CALC    MRT", buffer));
    EXPECT_EQ(buffer[2], 'c');
    const std::vector<std::uint8_t> one{'z'};
    storage.save_file("CALC    MRT", one);
    EXPECT_EQ(harness.read_file("calc.mrt"), one);
    EXPECT_FALSE(harness.has_file("CALC.MRT"));
}

// Accented names: UTF-8 on disk, found whatever their case, and the code page
// bytes earlier versions wrote are still found.
TEST_F(StorageTest, AccentedNamesAreUtf8AndFoundWhateverTheirCase) {
    const std::vector<std::uint8_t> one{'1'};
    storage.save_file("Caf\x82    NP ", one);
    EXPECT_EQ(harness.read_file("Caf\xC3\xA9.NP"), one);
    const struct {
        const char* on_disk;
        const char* field;
    } cases[] = {
        {"CAF\xC3\x89.NP", "caf\x82    NP "},     // CAFÉ.NP for café
        {"caf\xC3\xA9.np", "CAF\x90    NP "},     // café.np for CAFÉ
        {"Caf\x82.NP", "Caf\x82    NP "},          // the old byte
        {"CAF\x90.NP", "caf\x82    NP "},          // the old bytes, other case
    };
    for (const auto& c : cases) {
        test::TempFolder folder;
        platform::Files those{folder.path(), {}};
        Storage in_folder{those};
        folder.write_file(c.on_disk, "x");
        std::vector<std::uint8_t> buffer(1, 0);
        EXPECT_TRUE(in_folder.load_file(c.field, buffer)) << c.on_disk;
        EXPECT_EQ(buffer[0], 'x') << c.on_disk;
    }
}

TEST_F(StorageTest, SaveReplacesALongerFileExactly) {
    harness.write_file("NOTES.NP", std::string(500, 'q'));
    const std::vector<std::uint8_t> bytes{'a', 0, 0};
    storage.save_file("NOTES   NP ", bytes);
    EXPECT_EQ(harness.read_file("NOTES.NP"), bytes);
    EXPECT_FALSE(harness.has_file("NOTES.NP.new"));
}

TEST_F(StorageTest, AFailedSaveThrowsAndKeepsTheOldFile) {
    harness.write_file("CALC.MRT", "old");
    std::filesystem::create_directory(harness.path() / "NOTES.NP");  // a folder in the file's place
    const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};
    try {
        storage.save_file("NOTES   NP ", bytes);
        FAIL() << "the save did not report its failure";
    } catch (const SaveFailed& failed) {
        EXPECT_EQ(failed.file(), "NOTES.NP");
    }
    EXPECT_TRUE(std::filesystem::is_directory(harness.path() / "NOTES.NP"));
    EXPECT_EQ(harness.read_file("CALC.MRT"), std::vector<std::uint8_t>({'o', 'l', 'd'}));
}

TEST_F(StorageTest, ShippedFilesComeFromTheSupportFolder) {
    test::Harness with_support({.shipped_support_files = true});
    platform::Files& files = with_support.platform().files();
    using Status = platform::ReadResult::Status;
    EXPECT_EQ(files.read("CONFIG.MRT", 26).status, Status::kRead);
    EXPECT_EQ(files.read("CALC.MRT", 10).status, Status::kMissing) << "data files never come from the support folder";
    with_support.write_file("CONFIG.MRT", "xy");
    EXPECT_EQ(files.read("CONFIG.MRT", 26).bytes.size(), 2u) << "the data folder's own file wins";
}

}  // namespace
}  // namespace kelm::storage
