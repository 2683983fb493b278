// The organiser: every subsystem's state for one run, the start-up sequence,
// the function menu and main loop, and the exit sequence.
#pragma once

#include <cstddef>

#include "accountant/accountant.h"
#include "console/console.h"
#include "model/calculator/machine.h"
#include "model/notepad/notepad.h"
#include "model/rolodisk/card_file.h"
#include "platform/platform.h"
#include "console/navigator.h"
#include "screens/calculator/calculator_screen.h"
#include "screens/notepad/editor.h"
#include "screens/rolodisk/card_screen.h"
#include "shell/help.h"
#include "shell/switchboard.h"
#include "storage/storage.h"

namespace kelm::shell {

class Organiser {
public:
    // The notepad buffer's size; the card store takes two thirds of it.
    static constexpr std::size_t kNotepadCapacity = 21500;

    explicit Organiser(platform::Platform& platform);

    // Runs start-up, the main loop and the exit sequence; returns the exit status.
    int run();

    console::Console& console() { return m_console; }
    storage::Storage& storage() { return m_storage; }
    Help& help() { return m_help; }
    Switchboard& switchboard() { return m_switchboard; }
    accountant::Accountant& accountant() { return m_accountant; }
    notepad::Notepad& notepad() { return m_notepad; }
    rolodisk::CardFile& card_file() { return m_card_file; }
    calculator::AddingMachine& adding_machine() { return m_adding_machine; }

private:
    void start_up();
    void ask_today();
    void draw_module_windows();
    void main_loop();
    // Returns false when the user leaves the program.
    bool function_menu();
    void dispatch();
    void write_data_files();
    void save_after_hangup();
    int stop_for_full_disk();

    platform::Platform& m_platform;
    console::Console m_console;
    storage::Storage m_storage;
    Help m_help;
    Switchboard m_switchboard;
    console::ScreenContext m_screens;
    accountant::Accountant m_accountant;
    rolodisk::CardFile m_card_file;
    rolodisk::screens::CardScreen m_card_screen;
    notepad::Notepad m_notepad;
    notepad::screens::Editor m_notepad_editor;
    calculator::AddingMachine m_adding_machine;
    calculator::screens::CalculatorScreen m_calculator_screen;
};

}  // namespace kelm::shell
