// SPDX-License-Identifier: MIT
// Where the organiser finds the files it only reads: the installed layout, the
// build tree, and nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "shell/program.h"
#include "support/temp_folder.h"

namespace kelm::test {
namespace {

namespace fs = std::filesystem;

TEST(SupportFolder, IsTheInstalledShareFolderOrTheBuildTreesCopy) {
    const struct {
        const char* name;
        std::vector<const char*> folders;  // made under the scratch folder
        std::vector<const char*> files;
        const char* expected;  // relative to the scratch folder; nullptr: none
    } cases[] = {
        {"installed", {"usr/bin", "usr/share/kelm"}, {}, "usr/share/kelm"},
        {"installed, a data folder beside it too", {"usr/bin/data", "usr/share/kelm"}, {}, "usr/share/kelm"},
        {"build tree", {"usr/bin/data"}, {"usr/bin/CMakeCache.txt"}, "usr/bin/data"},
        {"data beside a program outside a build tree", {"usr/bin/data"}, {}, nullptr},
        {"build tree without its copy", {"usr/bin"}, {"usr/bin/CMakeCache.txt"}, nullptr},
        {"share/kelm a file, not a folder", {"usr/bin", "usr/share"}, {"usr/share/kelm"}, nullptr},
    };
    for (const auto& c : cases) {
        TempFolder scratch;
        for (const char* folder : c.folders) fs::create_directories(scratch.path() / folder);
        for (const char* file : c.files) scratch.write_file(file, "");
        const std::optional<fs::path> found = shell::find_support_folder(scratch.path() / "usr/bin");
        if (c.expected == nullptr) {
            EXPECT_FALSE(found) << c.name << ": " << found->string();
        } else {
            ASSERT_TRUE(found) << c.name;
            EXPECT_TRUE(fs::equivalent(*found, scratch.path() / c.expected)) << c.name << ": " << found->string();
            EXPECT_EQ(*found, found->lexically_normal()) << c.name;
        }
    }
}

#ifdef KELM_PROGRAM
// A program away from its support files says what is missing and stops,
// rather than reading the tree it was built from.
TEST(SupportFolder, TheProgramWithoutThemSaysSoAndEnds) {
    TempFolder scratch;
    fs::create_directories(scratch.path() / "bin");
    fs::copy_file(KELM_PROGRAM, scratch.path() / "bin/kelm");
    const fs::path err = scratch.path() / "err";
    const std::string command =
        (scratch.path() / "bin/kelm").string() + " -D " + scratch.path().string() + " </dev/null 2>" + err.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 70);
    const std::vector<std::uint8_t> bytes = scratch.read_file("err");
    const std::string message(bytes.begin(), bytes.end());
    EXPECT_NE(message.find("support files (CONFIG.MRT, INTRO.MRT and the help texts) are missing"), std::string::npos)
        << message;
    EXPECT_NE(message.find((fs::canonical(scratch.path()) / "share/kelm").string()), std::string::npos) << message;
}
#endif

}  // namespace
}  // namespace kelm::test
