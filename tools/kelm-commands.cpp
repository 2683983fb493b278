// kelm-commands: the commands of kelm (agenda, export, import, config, help
// and version), in a program of their own so that the organiser never loads
// the command-line parser and the exchange formats. kelm runs it with its own
// path as the first word, and is run again from there when the words ask for
// the organiser after all.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/command_line.h"

namespace {

const char* g_kelm = "kelm";

int start_organiser(const std::filesystem::path& data) {
    const std::string folder = "--data=" + data.string();
    char* const argv[] = {const_cast<char*>("kelm"), const_cast<char*>(folder.c_str()), nullptr};
    ::execv(g_kelm, argv);
    std::fprintf(stderr, "kelm: cannot start %s: %s\n", g_kelm, std::strerror(errno));
    return 70;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 0) g_kelm = argv[0];
    return kelm::cli::run_command_line(argc, argv, {start_organiser, std::cout, std::cerr});
}
