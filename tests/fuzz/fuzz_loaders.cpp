// Fuzzing targets: each feeds one kind of data file to its loader and to the
// routine that shows it. KELM_FUZZ_TARGET picks the kind at build time.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/config.h"
#include "shell/organiser.h"

namespace {

// A platform whose keyboard always has RETURN ready, so no routine waits.
class FuzzPlatform : public kelm::platform::Platform {
public:
    explicit FuzzPlatform(const std::filesystem::path& dir) : m_files(dir, "") {}
    kelm::platform::TextScreen& screen() override { return m_screen; }
    kelm::platform::Files& files() override { return m_files; }
    std::optional<int> poll_key(int) override {
        if (++m_keys > 5000) throw kelm::console::ProgramEnd{};
        return 13;
    }
    bool hangup_requested() override { return false; }
    kelm::platform::DateTime now() override { return {1985, 3, 15, 10, 0, 0, 0}; }
    void pause_ms(int) override {}
    void print(std::string_view) override {}
    void flush_printer() override {}

private:
    kelm::platform::TextScreen m_screen;
    kelm::platform::Files m_files;
    int m_keys = 0;
};

const std::filesystem::path& fuzz_dir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("kelm-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void write_input(const char* name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(fuzz_dir() / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void exercise(kelm::shell::Organiser& o) {
    using namespace std::string_view_literals;
    constexpr std::string_view target = KELM_FUZZ_TARGET;
    kelm::console::Console& con = o.console();
    con.set_columns(80);
    con.set_video_mode(3);
    if (target == "month"sv || target == "perpetual"sv) {
        if (target == "perpetual"sv) o.accountant().load_perpetual_file();
        o.accountant().viewed() = {15, 3, 1985};
        o.switchboard().set_today(kelm::calendar::pack_date(1985, 3, 20));
        o.accountant().switch_loaded_month();
        o.accountant().take_out_the_day();
        o.accountant().return_the_day();
        o.accountant().sort_by_date_and_time();
        o.accountant().save_month_book();
    } else if (target == "notepad"sv) {
        o.notepad().load_notepad();
        con.set_current_module(2);
        o.notepad().draw_window();
        o.notepad().save_notepad();
    } else if (target == "cards"sv) {
        o.rolodisk().load_card_store();
        con.set_current_module(3);
        o.rolodisk().show_card_form();
        o.rolodisk().save_card_store();
    } else if (target == "tape"sv) {
        o.calculator().load_tape();
        con.set_current_module(4);
        o.calculator().draw_window();
        o.calculator().save_tape();
    } else if (target == "config"sv) {
        kelm::shell::read_configuration(con, o.storage());
    } else if (target == "intro"sv) {
        o.help().show_introduction(kelm::shell::Organiser::kNotepadCapacity);
    } else if (target == "help"sv) {
        o.help().show();
    }
}

const char* file_of_target() {
    using namespace std::string_view_literals;
    constexpr std::string_view target = KELM_FUZZ_TARGET;
    if (target == "month"sv) return "MAR85.MON";
    if (target == "perpetual"sv) return "PERPETS.MRT";
    if (target == "notepad"sv) return "NOTES.NP";
    if (target == "cards"sv) return "ROLODISK.MRT";
    if (target == "tape"sv) return "CALC.MRT";
    if (target == "config"sv) return "CONFIG.MRT";
    if (target == "intro"sv) return "INTRO.MRT";
    return "KELM00.HLP";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    write_input(file_of_target(), data, size);
    FuzzPlatform platform(fuzz_dir());
    kelm::shell::Organiser organiser(platform);
    try {
        exercise(organiser);
    } catch (const kelm::console::ProgramEnd&) {
    }
    return 0;
}
