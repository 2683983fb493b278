// SPDX-License-Identifier: MIT
#include "shell/organiser.h"

#include <functional>

#include "calendar/dates.h"
#include "console/fields.h"
#include "interchange/text.h"
#include "platform/exit_status.h"
#include "platform/keys.h"
#include "shell/config.h"
#include "shell/file_notices.h"

namespace kelm::shell {

namespace exit_status = platform::exit_status;

namespace {

// The start-up screen's prompt row: "Press RETURN." and the dialogue after it.
constexpr int kPromptRow = 24;

}  // namespace

Organiser::Organiser(platform::Platform& platform)
    : m_platform(platform),
      m_console(platform),
      m_storage(platform.files()),
      m_help(m_console, m_storage, m_switchboard),
      m_switchboard(m_console, m_help),
      m_screens{m_console, m_storage, m_switchboard},
      m_notepad(kNotepadCapacity),
      m_card_file(rolodisk::kCardFileCapacity),
      m_appointments(m_screens, m_book),
      m_card_screen(m_screens, m_card_file),
      m_notepad_editor(m_screens, m_notepad, m_card_file.form()),
      m_calculator_screen(m_screens, m_adding_machine) {
    m_console.set_alarm_hook([this] { m_appointments.alarm_check(); });
}

void Organiser::use_settings(const settings::SettingsFile& file) {
    const settings::Settings& s = file.settings;
    m_console.set_date_order(s.dates);
    m_console.set_print_command(s.print_command());
    m_appointments.set_alarm_command(s.alarm_words());
    m_appointments.set_day_marks(s.day_marks);
    m_settings_problems = file.problems;
}

int Organiser::run() {
    const int status = run_to_the_end();
    m_console.finish_printing();
    return status;
}

int Organiser::run_to_the_end() {
    if (const std::optional<platform::Failure> failure = m_platform.files().check_writable()) {
        m_console.set_video_mode(1);
        return end_after([&] { tell_folder_unusable(m_console, *failure); });
    }
    bool started = false;
    try {
        start_up();
        started = true;
        if (!main_loop() || !save_or_ask()) return exit_status::kFailed;
        m_console.set_video_mode(1);
        return exit_status::kDone;
    } catch (const storage::LoadFailed& failed) {
        // At start-up nothing has been saved yet, and nothing is.
        if (!started) return end_after([&] { tell_unreadable(m_console, failed, false); });
        return leave_after_unreadable(failed);
    } catch (const console::HangupRequested&) {
        // Before start-up has loaded everything there is nothing to keep.
        if (!started) return exit_status::kFailed;
    }
    return save_after_hangup();
}

// A file found unreadable after start-up (a month moved to): the user is told,
// the file is left alone and every other one is saved.
int Organiser::leave_after_unreadable(const storage::LoadFailed& failed) {
    try {
        tell_unreadable(m_console, failed, true);
        put_back_held();
        save_or_ask();
        m_console.deliver_listing();
    } catch (const console::HangupRequested&) {
        save_after_hangup();
    }
    return exit_status::kFailed;
}

// No one may be there to answer: every file is tried once. The data files
// first: a print command that hangs or fails cannot keep them from being
// saved; the listing is then printed without a word, there is no screen.
int Organiser::save_after_hangup() {
    put_back_held();
    const bool saved = write_data_files().empty();
    m_console.deliver_listing();
    return saved ? exit_status::kDone : exit_status::kFailed;
}

// Shows a notice that ends the run, then the end with a failure status.
int Organiser::end_after(const std::function<void()>& notice) {
    try {
        notice();
    } catch (const console::HangupRequested&) {
    }
    return exit_status::kFailed;
}

void Organiser::start_up() {
    m_help.show_startup_screen();
    m_switchboard.reset_resume_states();
    m_console.set_current_module(console::Module::kMenu);
    m_adding_machine.load(m_storage);
    m_card_file.load(m_storage);
    m_book.perpetuals.load(m_storage);

    // The cut files' notices wait for a key each, so the problems come after them.
    tell_cut_files(m_console, m_storage.take_new_cuts());
    show_settings_problems();
    m_console.go_to_in_window(13, kPromptRow);
    m_console.print_string("Press RETURN.");
    m_console.wait_for_key();
    ask_today();
    m_console.print_string("\nPress I for introduction, or RETURN.");
    if (m_console.read_key() == 'I') m_help.show_introduction(m_notepad.capacity());

    m_notepad.load(m_storage);
    read_configuration(m_console, m_storage);
    calendar::ViewedDate& viewed = m_appointments.viewed();
    if (viewed.year < calendar::kFirstYear) viewed.year = 1984;
    if (viewed.year > calendar::kLastYear) viewed.year = calendar::kLastYear;
    m_appointments.start_up();
    tell_cut_files(m_console, m_storage.take_new_cuts());

    m_console.select_page(0);
    m_console.dim_window();
    draw_module_windows();
    m_console.draw_frame();
    m_console.set_current_module(console::Module::kMenu);
    m_console.select_page(0);
}

// Every problem of kelm.toml above the first prompt, wrapped to the window:
// the start-up screen scrolls up to make room, and when they do not all fit,
// as many as do and a count of the rest. The organiser starts with the
// built-in values for what could not be read.
void Organiser::show_settings_problems() {
    if (m_settings_problems.empty()) return;
    // The rows above the prompt; the three under the start-up screen are free.
    constexpr std::size_t kRoom = kPromptRow;
    constexpr std::size_t kFreeRows = 3;
    // The start-up screen's video mode: 40 columns, whatever CONFIG.MRT says later.
    const auto width = static_cast<std::size_t>(m_platform.screen().columns());
    const std::size_t count = m_settings_problems.size();
    std::vector<std::string> lines;
    std::size_t whole = 0;  // the problems shown in full
    bool cut = false;
    for (; whole < count; ++whole) {
        int replaced = 0;
        const std::vector<std::string> wrapped =
            wrap_words(interchange::cp437_of_utf8(m_settings_problems[whole], replaced), width);
        const std::size_t limit = whole + 1 == count ? kRoom : kRoom - 1;  // a row for the count
        if (lines.size() + wrapped.size() <= limit) {
            lines.insert(lines.end(), wrapped.begin(), wrapped.end());
            continue;
        }
        if (lines.empty()) {  // one problem longer than the screen: as much of it as fits
            lines.assign(wrapped.begin(), wrapped.begin() + static_cast<std::ptrdiff_t>(kRoom - 1));
            cut = true;
        }
        break;
    }
    const std::size_t rest = count - whole - (cut ? 1 : 0);
    if (cut || rest > 0) {
        const std::string more = "and " + std::to_string(rest) + " more";
        lines.push_back((cut ? (rest > 0 ? "cut, " + more : std::string("cut")) : more) + ": kelm config --show");
    }
    m_console.go_to(0, kPromptRow);
    for (std::size_t i = kFreeRows; i < lines.size(); ++i) m_console.put_character(10);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        m_console.go_to_in_window(0, kPromptRow - static_cast<int>(lines.size() - i));
        m_console.print_string(lines[i]);
    }
}

// Today's date from the prompt, or the system's when the answer is empty; a
// date that is not a real day of 1983..2099 is refused and asked again.
void Organiser::ask_today() {
    calendar::ViewedDate& viewed = m_appointments.viewed();
    const std::string form(calendar::date_form(m_console.date_order()));
    for (;;) {
        m_console.print_string("\n\nEnter Today's Date " + form + " >> ");
        calendar::PackedDate today = console::read_date(m_console, viewed);
        if (today == 0) {
            today = calendar::read_system_date(m_platform.now(), viewed);
        } else if (!calendar::is_supported_date(viewed)) {
            m_console.print_string("\nNot a date: type " + form + ", 1983 to 2099.");
            continue;
        }
        m_switchboard.set_today(today);
        return;
    }
}

void Organiser::draw_module_windows() {
    using console::Module;
    auto enter = [this](Module module) {
        m_console.set_current_module(module);
        m_console.set_current_colour(m_console.settings().module_colour(module));
    };
    enter(Module::kAppointments);
    m_appointments.draw_month_grid();
    m_console.dim_window();
    m_console.select_page(1);
    enter(Module::kNotePad);
    m_notepad_editor.draw_window();
    m_console.dim_window();
    enter(Module::kRolodisk);
    m_card_screen.show_card_form();
    m_console.dim_window();
    enter(Module::kCalculator);
    m_calculator_screen.draw_window();
    m_console.dim_window();
}

// Runs until Esc at the function menu (true) or until the user leaves after a
// failed save (false). A failed save tries every file and asks what to do.
bool Organiser::main_loop() {
    for (;;) {
        try {
            if (m_console.current_module() == console::Module::kMenu) {
                if (!function_menu()) return true;
            } else {
                dispatch();
            }
        } catch (const storage::SaveFailed&) {
            put_back_held();
            if (!save_or_ask()) return false;
        }
        tell_cut_files(m_console, m_storage.take_new_cuts());
    }
}

bool Organiser::function_menu() {
    m_console.set_legend_line2("ESC-Leave Kelm");
    m_console.set_current_colour(m_console.settings().module_colour(console::Module::kAppointments));
    m_console.show_legends(0);
    m_console.clear_bottom_prompt_line();
    m_console.print_string("Select Function 1 thru 4 >> ");
    const int k = m_console.read_key();
    m_console.clear_bottom_prompt_line();
    if (k == key::kEsc) return false;
    if (const auto leaving = console::leaving_key(k, console::Module::kMenu, console::kFunctionMenu))
        m_switchboard.follow(*leaving);
    return true;
}

void Organiser::dispatch() {
    using console::Module;
    const console::ScreenCode screen = m_switchboard.current_screen();
    m_console.select_page(console::number_of(screen.module) >= 2 ? 1 : 0);
    switch (screen.module) {
    case Module::kAppointments: m_appointments.open(screen.sub); break;
    case Module::kNotePad: m_notepad_editor.open(); break;
    case Module::kRolodisk: m_card_screen.open(); break;
    case Module::kCalculator: m_calculator_screen.open(); break;
    case Module::kMenu: break;
    }
}

// Tries every data file, in the exit order; returns the saves that failed.
std::vector<storage::SaveFailed> Organiser::write_data_files() {
    std::vector<storage::SaveFailed> failed;
    const auto attempt = [&](const std::function<void()>& save) {
        try {
            save();
        } catch (const storage::SaveFailed& failure) {
            failed.push_back(failure);
        }
    };
    attempt([this] { m_storage.flush_journal(); });
    attempt([this] { m_book.perpetuals.save(m_storage); });
    attempt([this] { m_book.month.save(m_storage); });
    attempt([this] { m_notepad.save(m_storage); });
    attempt([this] { m_card_file.save(m_storage); });
    attempt([this] { m_adding_machine.save(m_storage); });
    return failed;
}

// Saves every file until all are written (true) or the user leaves with some
// unsaved (false).
bool Organiser::save_or_ask() {
    for (;;) {
        const std::vector<storage::SaveFailed> failed = write_data_files();
        if (failed.empty()) return true;
        if (!ask_to_retry(m_console, failed)) return false;
    }
}

// What the screens held out of the stores goes back before a save from
// outside the normal flow (a hang-up, a failure); a listing under way is kept
// to be delivered after the data files are written.
void Organiser::put_back_held() {
    m_console.pause_print_mode();
    m_console.highlight_off();
    m_appointments.put_back();
    m_notepad.put_back();
    // What it stores is journalled as the card editor's own store would be.
    if (std::optional<storage::Change> change = m_card_file.put_back()) m_storage.note_change(std::move(*change));
}

}  // namespace kelm::shell
