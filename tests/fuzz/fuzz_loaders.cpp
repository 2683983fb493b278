// SPDX-License-Identifier: MIT
// Fuzzing targets: each feeds one kind of data file to its loader and to the
// routine that shows it. KELM_FUZZ_TARGET picks the kind at build time.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "interchange/ical/ical.h"
#include "interchange/csv.h"
#include "interchange/vcard.h"
#include "shell/config.h"
#include "shell/organiser.h"

namespace {

// A platform whose keyboard always has RETURN ready, so no routine waits; after
// 5000 keys it hangs up, which ends a screen that would read keys for ever.
class FuzzPlatform : public kelm::platform::Platform {
public:
    explicit FuzzPlatform(const std::filesystem::path& dir) : m_files(dir, "") {}
    kelm::platform::TextScreen& screen() override { return m_screen; }
    kelm::platform::Files& files() override { return m_files; }
    std::optional<int> poll_key(int) override {
        ++m_keys;
        return 13;
    }
    bool hangup_requested() override { return m_keys > 5000; }
    kelm::platform::DateTime now() override { return {1985, 3, 15, 10, 0, 0, 0}; }
    void pause_ms(int) override {}
    void print(std::string_view) override {}
    std::optional<kelm::platform::Failure> flush_printer() override { return std::nullopt; }

private:
    kelm::platform::TextScreen m_screen;
    kelm::platform::Files m_files;
    int m_keys = 0;
};

// The folder the inputs are written to, emptied before each one and removed
// when the fuzzer ends, so no run leaves files in the temporary folder.
class FuzzFolder {
public:
    FuzzFolder() : m_path(std::filesystem::temp_directory_path() / ("kelm-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_path);
    }
    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    // Removes what the last input left: the file, its copy set aside, a printout.
    void empty() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) std::filesystem::remove_all(entry.path());
    }

private:
    std::filesystem::path m_path;
};

const FuzzFolder& fuzz_folder() {
    static const FuzzFolder folder;
    return folder;
}

void write_input(const char* name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(fuzz_folder().path() / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

using kelm::shell::Organiser;

// The month loaded and expanded, the viewed day taken out and returned, sorted and saved.
void run_month(Organiser& o) {
    o.appointments().viewed() = {15, 3, 1985};
    o.switchboard().set_today(kelm::calendar::pack_date(1985, 3, 20));
    o.appointments().start_up();
    o.appointment_book().month.sort_by_date_and_time();
    o.appointment_book().month.save(o.storage());
}

// An iCalendar import of the input into a book that holds one month and one
// perpetual item; the book is then loaded and shown as after any import.
void run_ics_import(Organiser& o) {
    using namespace kelm::accountant;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz_folder().path()))
        if (entry.path().filename() != "IMPORT.ICS") std::filesystem::remove_all(entry.path());
    Record own;
    own.date = kelm::calendar::pack_date(1985, 3, 10);
    own.set_text("Own item");
    RecordTable<300> month;
    month.append(own);
    o.storage().save_file("MAR85   MON", month.file_bytes());
    std::ifstream in(fuzz_folder().path() / "IMPORT.ICS", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        kelm::platform::Files data(fuzz_folder().path(), "");
        kelm::interchange::import_ics(data, text, false);
    } catch (const kelm::interchange::ImportFailed&) {
    }
    o.appointment_book().perpetuals.load(o.storage());
    run_month(o);
}

// An import run of one file of any kind, told by its content, into a book
// and card file that hold items; then the framing of several files, which
// must give back what it framed. Everything written must load again.
void run_import(Organiser& o) {
    namespace ix = kelm::interchange;
    std::ifstream in(fuzz_folder().path() / "IMPORT.RUN", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& entry : std::filesystem::directory_iterator(fuzz_folder().path()))
        if (entry.path().filename() != "IMPORT.RUN") std::filesystem::remove_all(entry.path());
    try {
        const std::vector<ix::ImportInput> inputs = ix::unframed_inputs(text);
        const std::vector<ix::ImportInput> again = ix::unframed_inputs(ix::framed_inputs(inputs));
        if (again.size() != inputs.size()) __builtin_trap();
    } catch (const ix::ImportFailed&) {
    }
    try {
        kelm::platform::Files data(fuzz_folder().path(), "");
        ix::ImportRun run;
        run.add({"input", text});
        run.apply(data);
        if (run.total().no_room == 0) run.write(data);
    } catch (const ix::ImportFailed&) {
    }
    o.appointment_book().perpetuals.load(o.storage());
    o.card_file().load(o.storage());
    run_month(o);
}

// Cards read from a vCard or CSV file go out in the same format and come back
// unchanged; bad input may only be refused.
void run_card_reader(const char* name, bool vcard) {
    std::ifstream in(fuzz_folder().path() / name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    namespace ix = kelm::interchange;
    auto read = [&](std::string_view input) {
        ix::ImportReport report;
        return vcard ? ix::read_vcards(input, report) : ix::read_card_rows(input, report);
    };
    try {
        const std::vector<std::string> cards = read(text);
        if (read(vcard ? ix::vcards_of(cards) : ix::cards_csv(cards)) != cards) __builtin_trap();
    } catch (const ix::ImportFailed&) {
    }
}

// Each kind of data file: its name, and what loads and shows it.
struct Target {
    std::string_view name;
    const char* file;
    void (*run)(Organiser&);
};

constexpr Target kTargets[] = {
    {"month", "MAR85.MON", run_month},
    {"perpetual", "PERPETS.MRT",
     [](Organiser& o) {
         o.appointment_book().perpetuals.load(o.storage());
         run_month(o);
     }},
    {"notepad", "NOTES.NP",
     [](Organiser& o) {
         o.notepad().load(o.storage());
         o.console().set_current_module(kelm::console::Module::kNotePad);
         o.notepad_editor().draw_window();
         o.notepad().save(o.storage());
     }},
    {"cards", "ROLODISK.MRT",
     [](Organiser& o) {
         o.card_file().load(o.storage());
         o.console().set_current_module(kelm::console::Module::kRolodisk);
         o.card_screen().show_card_form();
         o.card_file().save(o.storage());
     }},
    {"tape", "CALC.MRT",
     [](Organiser& o) {
         o.adding_machine().load(o.storage());
         o.console().set_current_module(kelm::console::Module::kCalculator);
         o.calculator_screen().draw_window();
         o.adding_machine().save(o.storage());
     }},
    {"config", "CONFIG.MRT", [](Organiser& o) { kelm::shell::read_configuration(o.console(), o.storage()); }},
    {"intro", "INTRO.MRT", [](Organiser& o) { o.help().show_introduction(Organiser::kNotepadCapacity); }},
    {"help", "KELM00.HLP", [](Organiser& o) { o.help().show(); }},
    {"ics", "IMPORT.ICS", run_ics_import},
    {"vcard", "CARDS.VCF", [](Organiser&) { run_card_reader("CARDS.VCF", true); }},
    {"csv", "CARDS.CSV", [](Organiser&) { run_card_reader("CARDS.CSV", false); }},
    {"import", "IMPORT.RUN", run_import},
};

constexpr const Target& chosen_target() {
    for (const Target& t : kTargets)
        if (t.name == KELM_FUZZ_TARGET) return t;
    return kTargets[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Target& target = chosen_target();
    fuzz_folder().empty();
    write_input(target.file, data, size);
    FuzzPlatform platform(fuzz_folder().path());
    Organiser organiser(platform);
    organiser.console().set_columns(80);
    organiser.console().set_video_mode(3);
    try {
        target.run(organiser);
    } catch (const kelm::console::HangupRequested&) {
    } catch (const kelm::storage::SaveFailed&) {
    }
    return 0;
}
