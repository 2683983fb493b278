// SPDX-License-Identifier: MIT
#include "cli/remind.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "cli/clock.h"
#include "cli/item_words.h"
#include "interchange/text.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "storage/storage.h"

namespace kelm::cli {

namespace fs = std::filesystem;
namespace exit_status = platform::exit_status;
using accountant::Seconds;
using accountant::Warning;

namespace {

// How long --due waits for the alarm command before it ends it.
constexpr int kCommandTimeLimitMs = 10'000;

// How a warning is given: the alarm command with the time and the text as
// two arguments of their own, as the organiser starts it; else a line on
// standard output. The daemon does not wait for the command.
class Delivery {
public:
    Delivery(const settings::Settings& s, bool wait, std::ostream& out, std::ostream& err)
        : m_command(s.alarm_words()), m_order(s.dates), m_wait(wait), m_out(out), m_err(err) {}

    void warning(const Warning& w) {
        accountant::Record r;
        r.time = w.time;
        r.set_text(w.text);
        const std::string when = w.time != 0 ? time_words(w.time) : calendar::format_date(w.day, m_order);
        give(when, interchange::utf8_of_cp437(w.text), item_words(w.day, r, m_order));
    }

    // The warnings that came and went unfired, one line for all.
    void missed(const std::vector<Warning>& missed) {
        std::string list;
        for (const Warning& w : missed) {
            if (!list.empty()) list += ", ";
            if (w.time != 0) list += time_words(w.time) + " ";
            list += interchange::utf8_of_cp437(w.text);
        }
        give("missed", list, "Missed: " + list);
    }

    bool failed() const { return m_failed; }

private:
    void give(const std::string& when, const std::string& text, const std::string& line) {
        if (m_command.empty()) {
            m_out << line << std::endl;
            if (!m_out) m_failed = true;
            return;
        }
        std::vector<std::string> words = m_command;
        words.push_back(when);
        words.push_back(text);
        if (!m_wait) {
            if (const std::optional<platform::Failure> failed = platform::start_detached(words)) report(failed->reason);
        } else {
            platform::RunningCommand command(words, {}, kCommandTimeLimitMs);
            command.finish(kCommandTimeLimitMs);
            if (command.failure()) report(words[0] + ": " + command.failure()->reason);
        }
    }
    void report(const std::string& why) {
        m_err << "kelm: the alarm command failed (" << why << ")" << std::endl;
        m_failed = true;
    }

    std::vector<std::string> m_command;
    calendar::DateOrder m_order;
    bool m_wait;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_failed = false;
};

accountant::ReminderRules rules_of(const settings::Settings& s) { return {s.lead_times, s.untimed_hour}; }

// One look at the warnings at `now`: those due are recorded as fired, the
// record is written, and only then are they given, so that no other program
// gives them too. Returns when the next warning comes; throws for a file
// that cannot be read or a record that cannot be written.
std::optional<Seconds> take_one_round(const fs::path& data, Seconds now, bool wait, std::ostream& out,
                                      std::ostream& err, bool& failed) {
    const settings::SettingsFile file = settings::read_settings(data);
    for (const std::string& problem : file.problems) err << "kelm: " << problem << std::endl;
    const calendar::PackedDate today = accountant::local_time_of(now).day;
    if (today == 0) throw std::runtime_error("today lies outside 1983..2099");
    platform::Files files(data, {});
    storage::Storage storage(files);
    const std::vector<Warning> warnings = accountant::warnings_around(storage, today, rules_of(file.settings));
    accountant::Round round;
    {
        accountant::FiredRecord fired = accountant::FiredRecord::open(data);
        round = accountant::take_round(warnings, fired, now);
        if (fired.changed()) fired.save(accountant::day_before(today));
    }
    Delivery delivery(file.settings, wait, out, err);
    for (const Warning& w : round.due) delivery.warning(w);
    if (!round.missed.empty()) delivery.missed(round.missed);
    failed = failed || delivery.failed();
    return round.next;
}

int run_due(const fs::path& data, std::ostream& out, std::ostream& err) {
    const CommandClock clock = CommandClock::of_process();
    bool failed = false;
    take_one_round(data, clock.now(), true, out, err, failed);
    return failed ? exit_status::kFailed : exit_status::kDone;
}

// The zone read again from TZ or /etc/localtime: the C library reads it only
// when TZ changes, so it is changed and put back.
void follow_time_zone() {
    const char* tz = std::getenv("TZ");
    const std::optional<std::string> saved = tz ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    if (saved)
        ::setenv("TZ", saved->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// A descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

int run_daemon(const fs::path& data, std::ostream& out, std::ostream& err) {
    const CommandClock clock = CommandClock::of_process();
    std::error_code ec;
    if (!fs::is_directory(data, ec)) {
        err << "kelm: " << data.string() << " is not a data folder" << std::endl;
        return exit_status::kFailed;
    }
    const fs::path side_car = data / ".kelm";
    fs::create_directory(side_car, ec);
    const platform::Expected<platform::FolderLock> lock = platform::FolderLock::take(side_car);
    if (!lock) {
        const std::string& why = lock.failure().reason;
        err << "kelm: " << data.string() << ": "
            << (why.starts_with("another") ? "another kelm remind --daemon runs for this folder" : why) << std::endl;
        return exit_status::kFolderBusy;
    }

    sigset_t ending;
    sigemptyset(&ending);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
    ::sigprocmask(SIG_BLOCK, &ending, nullptr);
    Descriptor signals(::signalfd(-1, &ending, SFD_CLOEXEC));
    Descriptor timer(::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC));
    Descriptor changes(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (signals.fd < 0 || timer.fd < 0 || changes.fd < 0) {
        err << "kelm: cannot wait for the clock: " << std::strerror(errno) << std::endl;
        return exit_status::kFailed;
    }
    constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
    if (::inotify_add_watch(changes.fd, data.c_str(), kFileEvents | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
        err << "kelm: cannot watch " << data.string() << ": " << std::strerror(errno) << std::endl;
        return exit_status::kFailed;
    }
    // A change of the system's time zone replaces /etc/localtime.
    ::inotify_add_watch(changes.fd, "/etc", kFileEvents);

    bool failed = false;
    for (;;) {
        follow_time_zone();
        const Seconds now = clock.now();
        std::optional<Seconds> next;
        try {
            next = take_one_round(data, now, false, out, err, failed);
        } catch (const std::exception& e) {
            // Told once; the files are read again when they change.
            err << "kelm: " << e.what() << std::endl;
        }
        // The day's items change at midnight, whatever the files do.
        Seconds deadline = accountant::next_midnight(now);
        if (next && *next < deadline) deadline = *next;
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(deadline - clock.offset());
        ::timerfd_settime(timer.fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);

        pollfd waits[] = {{signals.fd, POLLIN, 0}, {timer.fd, POLLIN, 0}, {changes.fd, POLLIN, 0}};
        while (::poll(waits, 3, -1) < 0 && errno == EINTR) {
        }
        if (waits[0].revents != 0) return failed ? exit_status::kFailed : exit_status::kDone;
        if (waits[1].revents != 0) {
            std::uint64_t expiries = 0;
            (void)!::read(timer.fd, &expiries, sizeof expiries);  // ECANCELED: the clock was set
        }
        if (waits[2].revents != 0) {
            alignas(inotify_event) char events[4096];
            while (::read(changes.fd, events, sizeof events) > 0) {
            }
            if (!fs::is_directory(data, ec)) {
                err << "kelm: " << data.string() << " is gone" << std::endl;
                return exit_status::kFailed;
            }
        }
    }
}

}  // namespace

int run_remind(const RemindArguments& a, const fs::path& data, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    if (a.daemon) return run_daemon(data, out, err);
    // A folder that does not exist holds nothing to remind of.
    if (!fs::is_directory(data, ec)) return exit_status::kDone;
    return run_due(data, out, err);
}

}  // namespace kelm::cli
