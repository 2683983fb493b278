// SPDX-License-Identifier: MIT
// A sync stopped at any moment converges on the next run, with no item lost
// or doubled: every system call of a run failed in turn, the helper program
// killed at random moments, and a seeded random walk of changes on both
// sides synced to a fixpoint.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "storage/storage.h"
#include "support/faulty_calls.h"
#include "sync/state.h"
#include "sync_fixture.h"

#ifndef KELM_PROGRAM
#define KELM_PROGRAM "kelm"
#endif

namespace kelm::test {
namespace {

using accountant::kAppointment;
using Kind = storage::Change::Kind;

const Record kWeekly =
    perpetual(accountant::recurrence_code(accountant::Recurrence::kWeekly, 3), "Team", 930, day(2025, 1, 1));

std::vector<Record> march_items(int n) {
    std::vector<Record> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(item(day(2025, 3, 1 + i % 28), 800 + 100 * (i % 9), "Item " + std::to_string(i),
                           i % 2 ? kAppointment : 0));
    return out;
}

// A synced folder, then changes on both sides waiting for the next run: an
// edit, a deletion and an addition in Kelm and on the phone, a conflict and
// a card changed on each side.
void prepare(SyncFolders& f) {
    f.write_month(2025, 3, march_items(12));
    f.write_perpetuals({kWeekly});
    f.write_cards({"Adams\n\n\n\n\n555-0101", "Baker\n\n\n\n\n555-0102", "Carter\n\n\n\n\n555-0103"});
    f.run();
    std::vector<Record> march = march_items(12);
    Record edited = march[0];
    edited.set_text("Item 1 edited");
    f.journal(Kind::kMonthRecord, record_bytes(march[0]), record_bytes(edited));
    f.journal(Kind::kMonthRecord, record_bytes(march[1]), std::nullopt);
    Record conflict = march[2];
    conflict.set_text("Item 3 by Kelm");
    f.journal(Kind::kMonthRecord, record_bytes(march[2]), record_bytes(conflict));
    march[0] = edited;
    march[2] = conflict;
    march.erase(march.begin() + 1);
    march.push_back(item(day(2025, 3, 30), 1700, "Added in Kelm", kAppointment));
    f.write_month(2025, 3, march);
    f.write_cards({"Adams\n\n\n\n\n555-0101", "Baker\n\n\n\n\n555-0999", "Carter\n\n\n\n\n555-0103"});
    f.journal(Kind::kCard, "Baker\n\n\n\n\n555-0102", "Baker\n\n\n\n\n555-0999");

    f.phone_replaces("calendar", f.file_with("calendar", "Item 3\r"), "SUMMARY:Item 3", "SUMMARY:Item 3 by phone");
    f.phone_replaces("calendar", f.file_with("calendar", "Item 4\r"), "SUMMARY:Item 4", "SUMMARY:Item 4 by phone");
    f.phone_removes("calendar", f.file_with("calendar", "Item 5\r"));
    f.phone_writes("calendar", "phone-new.ics",
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:phone-new\r\n"
                   "DTSTAMP:20250301T000000Z\r\nDTSTART:20250322T180000\r\nSUMMARY:Added on the phone\r\n"
                   "END:VEVENT\r\nEND:VCALENDAR\r\n");
    f.phone_replaces("contacts", f.file_with("contacts", "Carter"), "TEL:555-0103", "TEL:555-0333");
}

// What Kelm holds after a run: the contents of both collections, sorted.
std::vector<Content> held(const SyncFolders& f) {
    std::vector<Content> out;
    for (const sync::CollectionKind* kind : {&sync::calendar_kind(), &sync::cards_kind()}) {
        const auto [here, there] = f.sides(*kind);
        out.insert(out.end(), here.begin(), here.end());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Content> reference(const SyncFolders& prepared) {
    SyncFolders f;
    f.copy_from(prepared);
    f.run_to_fixpoint();
    f.expect_both_sides_equal();
    return held(f);
}

// Every system call of a run fails in turn (ENOSPC and EIO by turns); the
// calls are dealt to four test cases, which run side by side. Under
// ThreadSanitizer, whose runs are some ten times slower, every third call.
class SyncCrashAt : public ::testing::TestWithParam<int> {};
constexpr int kShards = 4;
#if defined(__SANITIZE_THREAD__)
constexpr int kStride = 3 * kShards;
#else
constexpr int kStride = kShards;
#endif

TEST_P(SyncCrashAt, EveryFailedSystemCallOfARunConvergesOnTheNext) {
    SyncFolders prepared;
    prepare(prepared);
    const std::vector<Content> expected = reference(prepared);
    ASSERT_EQ(expected.size(), 12u + 1 + 1 + 3) << "12 items less one deleted on each side, one added on each, a "
                                                   "conflict kept twice, the weekly item and the cards";
    int fired = 0;
    for (int n = 1 + GetParam();; n += kStride) {
        SyncFolders f;
        f.copy_from(prepared);
        FaultyCalls calls;
        calls.skip_syncs();
        f.options.calls = &calls;
        calls.fail_nth(n, n % 2 ? ENOSPC : EIO);
        try {
            f.run();
        } catch (const storage::SaveFailed&) {
        } catch (const sync::Refused&) {
        }
        const bool hit = calls.fired();
        calls.clear();
        try {
            f.run_to_fixpoint();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failing call " << n << ": the next run: " << e.what();
            continue;
        }
        EXPECT_TRUE(held(f) == expected) << "failing call " << n << ": " << held(f).size() << " items, not "
                                         << expected.size();
        f.expect_both_sides_equal();
        if (!hit) break;
        ++fired;
    }
    EXPECT_GT(fired, 50 / kStride);
}

INSTANTIATE_TEST_SUITE_P(Shards, SyncCrashAt, ::testing::Range(0, kShards));

// The helper program killed at random moments of its run, many times over
// (fewer under the sanitizers, whose runs are slower).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kKills = 16;
#else
constexpr int kKills = 40;
#endif
TEST(SyncCrash, AKilledRunConvergesOnTheNext) {
    SyncFolders prepared;
    prepare(prepared);
    const std::vector<Content> expected = reference(prepared);
    const std::string helper = (std::filesystem::path(KELM_PROGRAM).parent_path() / "kelm-sync").string();
    ASSERT_TRUE(std::filesystem::exists(helper)) << helper;
    std::mt19937 random(20261221);
    // How long a whole run takes, to spread the kills over it.
    auto run_helper = [&](SyncFolders& f, std::optional<std::chrono::microseconds> kill_after) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1), ::dup2(null, 2);
            ::execl(helper.c_str(), helper.c_str(), f.data.path().c_str(), "--vdir", f.vdir.path().c_str(), nullptr);
            ::_exit(127);
        }
        if (kill_after) {
            std::this_thread::sleep_for(*kill_after);
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    };
    SyncFolders timing;
    timing.copy_from(prepared);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run_helper(timing, std::nullopt), 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    int killed = 0;
    for (int attempt = 0; attempt < kKills; ++attempt) {
        SyncFolders f;
        f.copy_from(prepared);
        const std::chrono::microseconds after(std::uniform_int_distribution<long>(0, whole.count())(random));
        const int status = run_helper(f, after);
        if (WIFSIGNALED(status)) ++killed;
        f.run_to_fixpoint();
        EXPECT_TRUE(held(f) == expected) << "killed after " << after.count() << " us: " << held(f).size()
                                         << " items, not " << expected.size();
        f.expect_both_sides_equal();
    }
    EXPECT_GT(killed, kKills / 4);
}

// Random changes on both sides, synced now and then, and at the end to a
// fixpoint: both sides hold the same items, and no UID twice.
TEST(SyncRandomWalk, ChangesOnBothSidesEndInStep) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto chance = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random) == 0; };
        auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        SyncFolders f;
        f.write_month(2025, 3, march_items(10));
        f.write_cards({"Adams\n\n\n\n\n555-0101"});
        f.run();
        int made = 0;
        for (int round = 0; round < 25; ++round) {
            // Kelm's side: the organiser edits, deletes or adds an item, and now and then a card.
            std::vector<Record> march = f.month(2025, 3);
            const int what = static_cast<int>(pick(4));
            if (what == 0 && !march.empty()) {
                const std::size_t i = pick(march.size());
                Record changed = march[i];
                // The entry form keeps no trailing blank, and the import drops one.
                std::string text = "K" + std::to_string(round) + " " + std::string(march[i].text()).substr(0, 10);
                text.erase(text.find_last_not_of(' ') + 1);
                changed.set_text(text);
                f.journal(Kind::kMonthRecord, record_bytes(march[i]), record_bytes(changed));
                march[i] = changed;
            } else if (what == 1 && !march.empty()) {
                const std::size_t i = pick(march.size());
                f.journal(Kind::kMonthRecord, record_bytes(march[i]), std::nullopt);
                march.erase(march.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (what == 2) {
                march.push_back(item(day(2025, 3, 1 + static_cast<int>(pick(28))), 600 + 100 * static_cast<int>(pick(12)),
                                     "New " + std::to_string(++made), kAppointment));
            }
            f.write_month(2025, 3, march);
            if (chance(5)) {
                std::vector<std::string> cards = f.cards();
                const std::string card = "Card " + std::to_string(round) + "\n\n\n\n\n";
                if (!cards.empty() && chance(2)) {
                    f.journal(Kind::kCard, cards.back(), card);
                    cards.back() = card;
                } else {
                    cards.push_back(card);
                }
                f.write_cards(cards);
            }
            // The phone's side: a summary changed, an item moved, deleted or added.
            const std::map<std::string, std::string> files = f.files("calendar");
            if (!files.empty()) {
                auto it = files.begin();
                std::advance(it, static_cast<std::ptrdiff_t>(pick(files.size())));
                const std::string& text = it->second;
                const int phone = static_cast<int>(pick(4));
                if (phone == 0 && text.find("SUMMARY:") != std::string::npos) {
                    f.phone_replaces("calendar", it->first, "SUMMARY:", "SUMMARY:P" + std::to_string(round) + " ");
                } else if (phone == 1 && text.find("DTSTART:202503") != std::string::npos) {
                    f.phone_replaces("calendar", it->first, "DTSTART:202503", "DTSTART:202504");
                } else if (phone == 2) {
                    f.phone_removes("calendar", it->first);
                } else {
                    f.phone_writes("calendar", "phone-" + std::to_string(round) + ".ics",
                                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:p" +
                                       std::to_string(round) +
                                       "\r\nDTSTAMP:20250301T000000Z\r\nDTSTART:20250315T0" +
                                       std::to_string(pick(10)) + "0000\r\nSUMMARY:Phone " + std::to_string(round) +
                                       "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
                }
            }
            if (chance(3)) continue;  // changes pile up before the next run
            try {
                f.run(true);
            } catch (const sync::Refused& e) {
                ADD_FAILURE() << e.what();
            }
        }
        EXPECT_LE(f.run_to_fixpoint(), 2);
        f.expect_both_sides_equal();
    }
}

}  // namespace
}  // namespace kelm::test
