// SPDX-License-Identifier: MIT
// Writes the fuzzers' first inputs: for every kind of data file one filled to
// its buffer's limit and one that goes past it, each in the corpus folder of
// its fuzzing target (FOLDER/month, FOLDER/notepad, ...).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "console/display_settings.h"
#include "shell/organiser.h"
#include "support/full_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void write_seed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The file with its first `head` bytes (whole records, lines or cards) once more in front.
Bytes grown(const Bytes& full, std::size_t head) {
    Bytes bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(std::min(head, full.size())));
    bytes.insert(bytes.end(), full.begin(), full.end());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds CORPUS-FOLDER\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    constexpr std::size_t kCapacity = kelm::shell::Organiser::kNotepadCapacity;
    const std::size_t record = kelm::accountant::kRecordSize;
    struct Seed {
        const char* target;
        Bytes full;
        std::size_t head;  // bytes repeated to go past the limit
    };
    const Seed seeds[] = {
        {"month", kelm::test::full_month(), 20 * record},
        {"perpetual", kelm::test::full_perpetuals(), 5 * record},
        {"notepad", kelm::test::full_notepad(kCapacity), 40 * 41},
        {"cards", kelm::test::full_card_store(kCapacity * 2 / 3), 2000},
        {"tape", kelm::test::full_tape(), 14 * 10},
    };
    for (const Seed& seed : seeds) {
        write_seed(root / seed.target, "full", seed.full);
        write_seed(root / seed.target, "past-the-limit", grown(seed.full, seed.head));
    }
    const auto settings = kelm::console::readable_settings(80).image();
    write_seed(root / "config", "readable", Bytes(settings.begin(), settings.end()));
    return 0;
}
