#include "shell/organiser.h"

#include <functional>

#include "calendar/dates.h"
#include "console/fields.h"
#include "platform/keys.h"
#include "shell/config.h"
#include "shell/file_notices.h"

namespace kelm::shell {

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
    if (const int error = m_platform.files().check_writable()) {
        m_console.set_video_mode(1);
        return end_after([&] { tell_folder_unusable(m_console, error); });
    }
    bool started = false;
    try {
        start_up();
        started = true;
        if (!main_loop() || !save_or_ask()) return 1;
        m_console.set_video_mode(1);
        return 0;
    } catch (const console::ProgramEnd&) {
        return 1;
    } catch (const storage::LoadFailed& failed) {
        // At start-up nothing has been saved yet, and nothing is.
        if (!started) return end_after([&] { tell_unreadable(m_console, failed, false); });
        return leave_after_unreadable(failed);
    } catch (const console::HangupRequested&) {
        // Before start-up has loaded everything there is nothing to keep.
        if (!started) return 1;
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
    } catch (const console::ProgramEnd&) {
    }
    return 1;
}

// No one may be there to answer: every file is tried once. The data files
// first: a print command that hangs or fails cannot keep them from being
// saved; the listing is then printed without a word, there is no screen.
int Organiser::save_after_hangup() {
    put_back_held();
    const bool saved = write_data_files().empty();
    m_console.deliver_listing();
    return saved ? 0 : 1;
}

// Shows a notice that ends the run, then the end with a failure status.
int Organiser::end_after(const std::function<void()>& notice) {
    try {
        notice();
    } catch (const console::HangupRequested&) {
    } catch (const console::ProgramEnd&) {
    }
    return 1;
}

void Organiser::start_up() {
    m_help.show_startup_screen();
    m_switchboard.reset_resume_states();
    m_console.set_current_module(console::Module::kMenu);
    m_adding_machine.load(m_storage);
    m_card_file.load(m_storage);
    m_book.perpetuals.load(m_storage);

    show_settings_problems();
    tell_cut_files(m_console, m_storage.take_new_cuts());
    m_console.go_to_in_window(13, 24);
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

// The first problems of kelm.toml above the first prompt, cut to the window,
// and how many more there are; the organiser starts with the built-in values
// for what could not be read.
void Organiser::show_settings_problems() {
    const std::size_t count = m_settings_problems.size();
    const std::size_t shown = count > 2 ? 1 : count;
    for (std::size_t i = 0; i < shown; ++i) {
        m_console.go_to_in_window(0, 21 + static_cast<int>(i));
        m_console.print_string(std::string_view(m_settings_problems[i]).substr(0, 40));
    }
    if (count > shown) {
        m_console.go_to_in_window(0, 22);
        m_console.print_string("and " + std::to_string(count - shown) + " more problems in kelm.toml");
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
    m_card_file.put_back();
}

}  // namespace kelm::shell
