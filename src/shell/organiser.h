// SPDX-License-Identifier: MIT
// The organiser: every module's data and screens for one run, the start-up
// sequence, the function menu and main loop, and the exit sequence.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "console/console.h"
#include "console/navigator.h"
#include "model/accountant/book.h"
#include "model/calculator/machine.h"
#include "model/notepad/notepad.h"
#include "model/rolodisk/card_file.h"
#include "platform/platform.h"
#include "screens/accountant/book_screens.h"
#include "screens/calculator/calculator_screen.h"
#include "screens/notepad/editor.h"
#include "screens/rolodisk/card_screen.h"
#include "settings/settings.h"
#include "shell/help.h"
#include "shell/switchboard.h"
#include "storage/storage.h"

namespace kelm::shell {

class Organiser {
public:
    // The notepad buffer's size; the card store takes two thirds of it.
    static constexpr std::size_t kNotepadCapacity = notepad::kNotepadCapacity;

    explicit Organiser(platform::Platform& platform);

    // Takes the settings of kelm.toml, read before the screen opened; their
    // problems are shown at the first prompt.
    void use_settings(const settings::SettingsFile& file);

    // Runs start-up, the main loop and the exit sequence; returns the exit
    // status. The print command is seen to last, after every save.
    int run();

    console::Console& console() { return m_console; }
    storage::Storage& storage() { return m_storage; }
    Help& help() { return m_help; }
    Switchboard& switchboard() { return m_switchboard; }

    // --- the modules' data ------------------------------------------------------------
    accountant::AppointmentBook& appointment_book() { return m_book; }
    notepad::Notepad& notepad() { return m_notepad; }
    rolodisk::CardFile& card_file() { return m_card_file; }
    calculator::AddingMachine& adding_machine() { return m_adding_machine; }

    // --- their screens ----------------------------------------------------------------
    accountant::screens::BookScreens& appointments() { return m_appointments; }
    notepad::screens::Editor& notepad_editor() { return m_notepad_editor; }
    rolodisk::screens::CardScreen& card_screen() { return m_card_screen; }
    calculator::screens::CalculatorScreen& calculator_screen() { return m_calculator_screen; }

private:
    int run_to_the_end();
    void start_up();
    void show_settings_problems();
    void ask_today();
    void draw_module_windows();
    bool main_loop();
    // Returns false when the user leaves the program.
    bool function_menu();
    void dispatch();
    std::vector<storage::SaveFailed> write_data_files();
    bool save_or_ask();
    void put_back_held();
    int end_after(const std::function<void()>& notice);
    int leave_after_unreadable(const storage::LoadFailed& failed);
    int save_after_hangup();

    platform::Platform& m_platform;
    console::Console m_console;
    storage::Storage m_storage;
    Help m_help;
    Switchboard m_switchboard;
    console::ScreenContext m_screens;
    std::vector<std::string> m_settings_problems;

    accountant::AppointmentBook m_book;
    notepad::Notepad m_notepad;
    rolodisk::CardFile m_card_file;
    calculator::AddingMachine m_adding_machine;

    accountant::screens::BookScreens m_appointments;
    rolodisk::screens::CardScreen m_card_screen;
    notepad::screens::Editor m_notepad_editor;
    calculator::screens::CalculatorScreen m_calculator_screen;
};

}  // namespace kelm::shell
