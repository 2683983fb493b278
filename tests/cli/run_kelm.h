// SPDX-License-Identifier: MIT
// The built kelm run as a user runs it: in a folder, with HOME and
// XDG_DATA_HOME as the test sets them, its output and exit status captured.
#pragma once

#include <sys/wait.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef KELM_PROGRAM
#define KELM_PROGRAM "kelm"
#endif

namespace kelm::test {

struct KelmRun {
    int status = -1;
    std::string out, err;
};

inline std::string contents_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// args are given to the shell as they are; env is put before the program ("HOME=/x").
inline KelmRun run_kelm(const std::string& args, const std::filesystem::path& cwd, const std::string& env = "") {
    const std::filesystem::path out = std::filesystem::temp_directory_path() / ("kelm-run-out-" + std::to_string(::getpid()));
    const std::filesystem::path err = out.string() + ".err";
    const std::string command = "cd '" + cwd.string() + "' && env -u XDG_DATA_HOME " + env + " " + KELM_PROGRAM +
                                " " + args + " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    KelmRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contents_of(out), contents_of(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

}  // namespace kelm::test
