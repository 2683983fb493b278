// SPDX-License-Identifier: MIT
// kelm config, and the program kelm-config: CONFIG.MRT written from named
// settings or described in words, and kelm.toml's settings beside it. Both
// take the same options and find the data folder by the same rule.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/config_words.h"

namespace CLI {
class App;
}

namespace kelm::cli {

struct ConfigArguments {
    std::optional<std::string> output, from, show_file;
    bool show = false;
    // CONFIG.MRT's settings and kelm.toml's, each in the order given.
    std::vector<std::pair<const console::ConfigSetting*, std::string>> words;
    std::vector<std::pair<std::string, std::string>> file_settings;
};

// The config options on a parser of the kelm command or of kelm-config.
void add_config_options(CLI::App& app, ConfigArguments& a);

// Runs the parsed command in the data folder named (or chosen by the rule);
// `program` starts every message. Returns the exit status: 0 done, 1 a file
// could not be read or written, 2 bad input; nothing is written unless every
// setting is good.
int run_config(const ConfigArguments& a, const std::optional<std::string>& data, const std::string& program,
               std::ostream& out, std::ostream& err);

// The whole program kelm-config.
int run_config_program(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace kelm::cli
