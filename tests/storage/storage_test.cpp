// Whole-file loads and saves through name fields: mapping, case, cutting, atomic replacement.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "storage/storage.h"
#include "support/harness.h"
#include "support/temp_folder.h"

namespace kelm::storage {
namespace {

TEST(FileNames, NameFieldsMapToFileNames) {
    struct Case { const char* field; const char* name; };
    for (auto c : {Case{"CALC    MRT", "CALC.MRT"}, Case{"ROLODISKMRT", "ROLODISK.MRT"}, Case{"work    NP ", "work.NP"},
                   Case{"PERPETS MRT", "PERPETS.MRT"}, Case{"MAR85   MON", "MAR85.MON"}, Case{"NOEXT      ", "NOEXT"},
                   Case{"        NP ", "_.NP"}, Case{"../x    NP ", ".._x.NP"}})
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

TEST_F(StorageTest, LongerFileIsCutAtTheBuffer) {
    harness.write_file("BIG.MRT", std::string(100, 'x'));
    std::vector<std::uint8_t> buffer(10, 0);
    EXPECT_TRUE(storage.load_file("BIG     MRT", buffer));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(10, 'x'));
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
