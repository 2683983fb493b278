// kelm-config: writes a CONFIG.MRT for the organiser from named settings, or
// shows the settings of an existing one in words.
#include <iostream>
#include <string>
#include <vector>

#include "config_file.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return kelm::tools::run_config_tool(args, std::cout, std::cerr);
}
