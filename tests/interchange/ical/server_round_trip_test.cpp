// SPDX-License-Identifier: MIT
// The round trip through a CalDAV and CardDAV server, as a user syncs a
// phone: a full folder exported as a vdir, sent by vdirsyncer into a Radicale
// server on the loopback address, fetched back into an empty vdir and
// imported into an empty folder, must give every data file its records back.
// Skipped, saying why, where vdirsyncer or Radicale is not installed.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "cli/run_kelm.h"
#include "interchange/ical/ical_book.h"
#include "support/records.h"
#include "support/temp_folder.h"

extern char** environ;

namespace kelm::test {
namespace {

namespace fs = std::filesystem;

// A port on the loopback address that nothing listens on now.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Radicale on the loopback address with its storage in a folder of its own
// and no authentication, stopped when the test ends however it ends.
class Radicale {
public:
    Radicale(const fs::path& storage, const fs::path& log) : m_port(free_port()) {
        const std::string hosts = "127.0.0.1:" + std::to_string(m_port);
        const std::string folder = storage.string();
        std::vector<std::string> words{"/usr/bin/radicale", "--config", "", "--server-hosts", hosts,
                                       "--auth-type", "none", "--storage-filesystem-folder", folder,
                                       "--logging-level", "warning"};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 200 && m_pid > 0 && !accepts(m_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Radicale() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    Radicale(const Radicale&) = delete;
    Radicale& operator=(const Radicale&) = delete;

    bool up() const { return m_pid > 0 && accepts(m_port); }
    int port() const { return m_port; }

private:
    int m_port;
    pid_t m_pid = -1;
};

// A vdirsyncer configuration that keeps a vdir's calendar and contacts in
// step with the server, creating the collections from the side that has them.
std::string sync_config(const fs::path& work, const fs::path& vdir, int port, const std::string& from) {
    // Each pair names its one collection: a folder of the vdir, a collection of the server.
    std::string config = "[general]\nstatus_path = \"" + (work / ("status-" + from)).string() + "/\"\n";
    for (const auto& [name, kind, ext] : {std::tuple{"calendar", "caldav", ".ics"}, {"contacts", "carddav", ".vcf"}}) {
        config += std::string("[pair ") + name + "]\na = \"" + name + "_local\"\nb = \"" + name + "_remote\"\n" +
                  "collections = [\"" + name + "\"]\nconflict_resolution = \"a wins\"\n";
        config += std::string("[storage ") + name + "_local]\ntype = \"filesystem\"\npath = \"" + vdir.string() +
                  "/\"\nfileext = \"" + ext + "\"\n";
        config += std::string("[storage ") + name + "_remote]\ntype = \"" + kind + "\"\nurl = \"http://127.0.0.1:" +
                  std::to_string(port) + "/\"\nusername = \"kelm\"\npassword = \"kelm\"\n";
    }
    return config;
}

// Runs vdirsyncer discover and sync with a configuration; the exit status.
int vdirsyncer(const fs::path& work, const std::string& config, const std::string& name) {
    const fs::path file = work / name;
    std::ofstream(file) << config;
    const std::string base = "HOME='" + work.string() + "' /usr/bin/vdirsyncer -c '" + file.string() + "' ";
    const std::string log = " >>'" + (work / "vdirsyncer.log").string() + "' 2>&1";
    // discover asks before it creates a collection: yes.
    const int discovered = std::system(("yes | " + base + "discover" + log).c_str());
    if (discovered != 0) return discovered;
    return std::system((base + "sync" + log).c_str());
}

std::map<std::string, std::vector<std::vector<std::uint8_t>>> records_by_file(const fs::path& dir) {
    std::map<std::string, std::vector<std::vector<std::uint8_t>>> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
        const std::string name = entry.path().filename().string();
        const std::vector<std::uint8_t> bytes = [&] {
            std::ifstream in(entry.path(), std::ios::binary);
            return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
        }();
        if (name == "ROLODISK.MRT") {
            out[name].push_back(bytes);
            continue;
        }
        for (const Record& r : records_of(bytes)) {
            std::vector<std::uint8_t> image(accountant::kRecordSize);
            r.write_bytes(std::span(image).first<accountant::kRecordSize>());
            out[name].push_back(image);
        }
        std::sort(out[name].begin(), out[name].end());
    }
    return out;
}

TEST(ServerRoundTrip, AFullFolderComesBackFromRadicaleRecordForRecord) {
    if (!fs::exists("/usr/bin/vdirsyncer") || !fs::exists("/usr/bin/radicale"))
        GTEST_SKIP() << "vdirsyncer or radicale is not installed (Debian packages vdirsyncer, radicale)";
    TempFolder work;
    const fs::path source = work.path() / "source", target = work.path() / "target";
    fs::create_directories(source);
    {
        platform::Files files(source, {});
        storage::Storage storage(files);
        make_full_folder(storage);
    }
    const std::string home = "HOME='" + work.path().string() + "'";
    const KelmRun exported = run_kelm("-D '" + source.string() + "' export --vdir up", work.path(), home);
    ASSERT_EQ(exported.status, 0) << exported.err;

    Radicale server(work.path() / "server", work.path() / "radicale.log");
    ASSERT_TRUE(server.up()) << contents_of(work.path() / "radicale.log");
    ASSERT_EQ(vdirsyncer(work.path(), sync_config(work.path(), work.path() / "up", server.port(), "a"), "up.conf"), 0)
        << contents_of(work.path() / "vdirsyncer.log").substr(0, 3000);
    fs::create_directories(work.path() / "down");
    ASSERT_EQ(
        vdirsyncer(work.path(), sync_config(work.path(), work.path() / "down", server.port(), "b"), "down.conf"), 0)
        << contents_of(work.path() / "vdirsyncer.log");

    const KelmRun imported = run_kelm("-D '" + target.string() + "' import down/calendar down/contacts", work.path(), home);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(records_by_file(target), records_by_file(source)) << imported.out;
}

}  // namespace
}  // namespace kelm::test
