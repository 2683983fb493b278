// SPDX-License-Identifier: MIT
#include "cli/data_folder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace kelm::cli {

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes beyond ASCII can have.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool is_kelm_file_name(const std::string& name) {
    constexpr std::array<std::string_view, 5> kNames = {"PERPETS.MRT", "ROLODISK.MRT", "CALC.MRT", "CONFIG.MRT",
                                                        "KELM.TOML"};
    const std::string u = upper(name);
    if (std::find(kNames.begin(), kNames.end(), u) != kNames.end()) return true;
    // The length test keeps a file called just .MON from counting.
    return u.size() > 4 && (u.ends_with(".MON") || u.ends_with(".NP"));
}

// Reached only when the folder depends on where the user stands, so the message offers -D as the
// way out.
fs::path current_folder() {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    if (ec) throw std::runtime_error("the current folder cannot be read (" + ec.message() + "); name one with -D");
    return here;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

Environment Environment::of_process() { return {variable("HOME"), variable("XDG_DATA_HOME")}; }

bool holds_kelm_files(const fs::path& dir) {
    std::error_code ec;
    // An error ends the loop without throwing, so an unreadable folder counts as holding no such
    // files.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (is_kelm_file_name(it->path().filename().string())) return true;
    return false;
}

// The first rule that fits wins: the folder named, the current one if it holds Kelm files,
// XDG_DATA_HOME, then HOME. A relative name is joined to the current folder. Nothing is created
// here.
fs::path choose_data_folder(const std::optional<std::string>& named, const Environment& env) {
    if (named) {
        const fs::path dir(*named);
        return dir.is_absolute() ? dir : current_folder() / dir;
    }
    const fs::path here = current_folder();
    if (holds_kelm_files(here)) return here;
    // A relative XDG_DATA_HOME is to be ignored.
    if (env.xdg_data_home && fs::path(*env.xdg_data_home).is_absolute()) return fs::path(*env.xdg_data_home) / "kelm";
    if (env.home) return fs::path(*env.home) / ".local/share/kelm";
    throw std::runtime_error("no data folder: HOME is not set; name one with -D");
}

void make_data_folder(const fs::path& dir) {
    std::error_code ec;
    // A folder already there is no error, so this can run before every write.
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) throw std::runtime_error("cannot make the data folder " + dir.string());
}

}  // namespace kelm::cli
