// SPDX-License-Identifier: MIT
#include "sync/reconcile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include "platform/files.h"
#include "storage/journal.h"
#include "storage/storage.h"
#include "sync/book.h"
#include "sync/collection.h"
#include "sync/state.h"
#include "sync/vdir.h"

namespace kelm::sync {

namespace {

using Target = platform::Files::Target;

// More deletions than this on one side, and more than a quarter of the
// collection, ask for --force.
constexpr int kFewDeletions = 5;

// A file of the vdir as this run sees it.
struct ThereItem {
    std::string file;
    // Empty for an entry that is not a plain file.
    std::string uid;
    // Compared with the row's tag: when they are equal the file is not read, and is taken to hold
    // the row's content still.
    std::string tag;
    // Absent when the file is left alone; the plan then makes no step for its row.
    std::optional<Content> content;
    std::optional<std::string> text;  // read when it changed; else the shadow, read when needed
    bool stale = false;               // to be written again with Kelm's own properties right
};

// One item's way through the run. The plan fills the decision and the sides, write_there the uid,
// file, text and tag, write_here may set failed, and record turns the outcome into state rows.
// Each of them relies on what the one before it left here.
struct Step {
    Decision decision;
    std::optional<Row> row;
    std::optional<Content> here;
    std::optional<ThereItem> there;
    // What the run wrote there, for the state.
    std::string uid, file, text, tag;
    // The data folder did not take the item; the state is then left as it was for it.
    bool failed = false;
    // keep-both: Kelm's version as a new item there
    Row extra;
    std::string extra_text;
};

// Everything decided for one collection before any step is carried out, so that a guard can still
// refuse the whole run.
struct Plan {
    const CollectionKind* kind;
    Collection folder;
    std::vector<Row> rows;
    std::vector<Step> steps;
    // Rows whose synced content stands while the file's tag or name is another; the state learns
    // this beside what the steps record.
    std::vector<Row> retagged;
    // File name to tag. Kept in the state so that a file is named in the report once, and again
    // only when its tag changes or the vdir is taken afresh.
    std::map<std::string, std::string> left_alone;
    bool left_alone_changed = false;
};

// Each number is padded to 8 hex digits, so 4 x 8 = 32 digits and the closing null fill the 33
// bytes exactly.
std::string new_uid() {
    std::random_device random;
    char digits[33];
    std::snprintf(digits, sizeof digits, "%08x%08x%08x%08x", random(), random(), random(), random());
    return std::string("kelm-") + digits;
}

// The journal's entries since the state last folded it, and the mark of
// the whole journal as it stands.
struct JournalView {
    std::vector<storage::Change> entries;
    std::string text;
    // Length and hash of the text, joined by a colon; empty when the journal is empty.
    std::string mark;
};

// Skips what the state has already folded, which is there to be met again when a run stopped after
// writing the state and before emptying the journal.
JournalView read_journal(const Options& options, const State& state) {
    JournalView view;
    platform::Files files(options.data, {}, *options.calls);
    const platform::ReadResult r = files.read(std::string(storage::kJournalName), storage::kJournalLimit);
    if (r.status == platform::ReadResult::Status::kUnreadable)
        throw Refused("cannot read " + std::string(storage::kJournalName) + " (" + r.failure.reason +
                      "): nothing was synced");
    view.text.assign(r.bytes.begin(), r.bytes.end());
    if (view.text.empty()) return view;
    view.mark = std::to_string(view.text.size()) + ":" + State::hash_of(view.text);
    std::string_view unfolded = view.text;
    const std::string folded = state.journal_folded();
    if (const std::size_t colon = folded.find(':'); colon != std::string::npos) {
        const std::size_t length = std::stoul(folded.substr(0, colon));
        // The mark counts only if the journal still begins with the same bytes. With a mark for
        // 100 bytes and a journal of 150, the first 100 are hashed, and on a match just the last
        // 50 are parsed. A journal that is shorter or begins otherwise is parsed whole.
        if (length <= view.text.size() && State::hash_of(view.text.substr(0, length)) == folded.substr(colon + 1))
            unfolded.remove_prefix(length);
    }
    view.entries = storage::parse_journal(unfolded);
    return view;
}

// Where the journal carries a head: to another, to nothing (a deletion), or
// nowhere (the same head: no entry is about it).
std::optional<std::optional<std::string>> follow(const CollectionKind& kind, const Content& content,
                                                 const std::vector<storage::Change>& entries) {
    const storage::Change::Kind head_kind = kind.head_kind(content);
    std::string head = kind.head(content);
    bool moved = false;
    for (const storage::Change& e : entries) {
        // The head is compared as carried so far, so chains are followed in the entries' order: A
        // to B and later B to C take A to C. In the reverse order the walk would stop at B.
        if (e.kind != head_kind || !e.before || *e.before != head) continue;
        if (!e.after) return std::optional<std::string>{};
        head = *e.after, moved = true;
    }
    if (!moved) return std::nullopt;
    return std::optional<std::string>{head};
}

// Pairs state rows, vdir files and the data folder's items, and asks decide() about each group. It
// changes none of the three; all it puts out is report lines. The arguments are held by reference,
// so they must outlive it.
class Planner {
public:
    Planner(const Options& options, const State& state, const Book& book, const JournalView& journal, std::ostream& out)
        : m_options(options), m_state(state), m_book(book), m_journal(journal), m_out(out) {}

    // read_there comes before match_here, which needs the files' contents. The steps then come in
    // three groups: rows with whatever was paired to them, files without a row, and items nobody
    // claimed. Since an item is marked used when it is paired, it ends up in one step at most.
    Plan plan(const CollectionKind& kind) {
        Plan p{&kind,
               Collection(m_options.vdir / std::string(kind.name()), kind.extension(), *m_options.calls),
               m_state.rows(std::string(kind.name())),
               {},
               {},
               {},
               false};
        // Without its folder every row would look deleted there, and the deletions would be
        // carried here. With no rows there is nothing to lose: the folder is made later in the
        // run.
        if (!p.folder.exists() && !p.rows.empty() && !m_options.new_vdir)
            throw Refused(p.folder.folder().string() + " is gone, and " + std::to_string(p.rows.size()) +
                          " synced items were in it; run again with --new-vdir to sync with " +
                          m_options.vdir.string() + " afresh, deleting nothing: nothing was synced");
        std::vector<HereItem> items = kind.name() == "calendar" ? m_book.calendar_items() : m_book.card_items();
        // The files left alone in a vdir taken afresh are named again.
        const std::map<std::string, std::string> stored_alone = m_state.left_alone(std::string(kind.name()));
        const std::map<std::string, std::string> was_alone =
            m_options.new_vdir ? std::map<std::string, std::string>{} : stored_alone;
        std::vector<std::optional<ThereItem>> row_there(p.rows.size());
        std::vector<ThereItem> fresh;
        read_there(p, row_there, fresh, was_alone);
        // Compared with the stored map, not with was_alone, which is emptied for a vdir taken
        // afresh just so that the files are named again.
        if (p.left_alone != stored_alone) p.left_alone_changed = true;

        std::vector<bool> used(items.size(), false);
        std::vector<std::optional<std::size_t>> row_item(p.rows.size());
        std::vector<std::optional<std::size_t>> fresh_item(fresh.size());
        match_here(kind, p.rows, row_there, fresh, items, used, row_item, fresh_item);

        for (std::size_t r = 0; r < p.rows.size(); ++r) {
            Step s;
            s.row = p.rows[r];
            // A row that found no item keeps this absent, which decide() takes as deleted here.
            if (row_item[r]) s.here = items[*row_item[r]].content;
            s.there = row_there[r];
            if (s.there && !s.there->content) continue;  // left alone: it stays as it is on both sides
            Content before = s.row->content;
            // An item the first pass pushed is compared with its content from before the push. Say
            // A was synced, Kelm pushed B, and the file now says C: measured from B only the vdir
            // changed, and C would quietly replace B; measured from A both sides changed, and the
            // conflict policy decides. This applies just when the file was read and differs from
            // the shadow.
            if (const auto it = m_options.unconfirmed.find({s.row->collection, s.row->uid});
                it != m_options.unconfirmed.end() && s.there && s.there->text)
                before = it->second;
            const std::optional<Content> there = s.there ? s.there->content : std::nullopt;
            s.decision = decide(before, s.here, there, m_options.policy, m_options.one_way);
            // A vdir taken afresh deletes nothing: an item on one side only is carried to the other
            // (under its UID), and what is on neither is forgotten.
            if (m_options.new_vdir &&
                (s.decision.action == Action::kDeleteHere || s.decision.action == Action::kDeleteThere)) {
                // Deciding as if the item had never been synced turns a deletion into an addition:
                // A synced, A here and nothing there was a deletion here, and now A is added
                // there.
                s.decision = decide(std::nullopt, s.here, there, m_options.policy, m_options.one_way);
                if (s.decision.action == Action::kNothing) s.decision = {Action::kForget};
            }
            p.steps.push_back(std::move(s));
        }
        for (std::size_t f = 0; f < fresh.size(); ++f) {
            Step s;
            s.there = fresh[f];
            if (fresh_item[f]) s.here = items[*fresh_item[f]].content;
            // A file is paired with an item only when their contents are equal, so this either
            // records the pair or treats the file as an item found there alone.
            s.decision = decide(std::nullopt, s.here, s.there->content, m_options.policy, m_options.one_way);
            p.steps.push_back(std::move(s));
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            // What is left over was paired with no row and no file, so it is new here.
            if (used[i]) continue;
            Step s;
            s.here = items[i].content;
            s.decision = decide(std::nullopt, s.here, std::nullopt, m_options.policy, m_options.one_way);
            p.steps.push_back(std::move(s));
        }
        return p;
    }

private:
    // Gives the first free item of this content and marks it used, so that two equal items can
    // answer two files but not the same one twice.
    static std::optional<std::size_t> take(const std::vector<HereItem>& items, std::vector<bool>& used,
                                           const Content& content) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!used[i] && items[i].content == content) {
                used[i] = true;
                return i;
            }
        return std::nullopt;
    }

    // Rows and items of equal content first; then a row whose item changed
    // there to the content of an item here (the same change made on both
    // sides, or a run stopped before its state was written), and a file new
    // there with an item's content (a file such a run wrote); then an item
    // with the row's head; then a row whose head the journal carries to an
    // item's.
    void match_here(const CollectionKind& kind, const std::vector<Row>& rows,
                    const std::vector<std::optional<ThereItem>>& row_there, const std::vector<ThereItem>& fresh,
                    const std::vector<HereItem>& items, std::vector<bool>& used,
                    std::vector<std::optional<std::size_t>>& row_item,
                    std::vector<std::optional<std::size_t>>& fresh_item) {
        std::map<Content, std::vector<std::size_t>> by_content;
        // Filled from the last index down so that back() is the first item: equal items at 0 and 3
        // are stored as 3, 0, and 0 is taken first. Duplicates thus go to the rows in order.
        for (std::size_t i = items.size(); i-- > 0;) by_content[items[i].content].push_back(i);
        // An item may have been claimed by another rule since the lists were filled, so used ones
        // are dropped from the back before one is taken.
        auto take_content = [&](std::size_t r) {
            auto it = by_content.find(rows[r].content);
            while (it != by_content.end() && !it->second.empty() && used[it->second.back()]) it->second.pop_back();
            if (it == by_content.end() || it->second.empty()) return;
            row_item[r] = it->second.back();
            used[it->second.back()] = true;
            it->second.pop_back();
        };
        // In a vdir taken afresh a row whose item is not there yields to a file there of the same content.
        const bool afresh = m_options.new_vdir;
        // Exact matches are claimed before any looser rule runs, or a row that merely resembles an
        // item could take it from the row it belongs to.
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (!afresh || row_there[r]) take_content(r);
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (!row_item[r] && row_there[r] && row_there[r]->content && row_there[r]->content != rows[r].content)
                row_item[r] = take(items, used, *row_there[r]->content);
        for (std::size_t f = 0; f < fresh.size(); ++f) fresh_item[f] = take(items, used, *fresh[f].content);
        // The rows held back above now get the items that no file there has claimed.
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (afresh && !row_there[r]) take_content(r);
        std::map<std::pair<storage::Change::Kind, std::string>, std::vector<std::size_t>> by_head;
        // Only items still free are listed, again with the first one at the back. The kind is part
        // of the key, so equal bytes of two kinds of head do not meet.
        for (std::size_t i = items.size(); i-- > 0;)
            if (!used[i]) by_head[{kind.head_kind(items[i].content), kind.head(items[i].content)}].push_back(i);
        auto take_head = [&](std::size_t r, storage::Change::Kind head_kind, const std::string& head) {
            auto it = by_head.find({head_kind, head});
            while (it != by_head.end() && !it->second.empty() && used[it->second.back()]) it->second.pop_back();
            if (it == by_head.end() || it->second.empty()) return;
            row_item[r] = it->second.back();
            used[it->second.back()] = true;
            it->second.pop_back();
        };
        // An item edited here in anything but its head still finds its row this way. Left
        // unpaired, it would look like one item deleted and a new one added.
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (!row_item[r]) take_head(r, kind.head_kind(rows[r].content), kind.head(rows[r].content));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (row_item[r]) continue;
            const auto carried = follow(kind, rows[r].content, m_journal.entries);
            // When the journal says the head was deleted there is no value inside: the row stays
            // without an item, and the deletion goes on to decide().
            if (carried && *carried) take_head(r, kind.head_kind(rows[r].content), **carried);
        }
    }

    void left_alone(Plan& p, const VdirFile& f, const std::string& why,
                    const std::map<std::string, std::string>& was_alone) {
        // Recorded in each run, whether or not it is reported, so that the map shows the folder as
        // it stands now.
        p.left_alone[f.name] = f.tag;
        const auto it = was_alone.find(f.name);
        if (it == was_alone.end() || it->second != f.tag)
            m_out << p.kind->name() << ": left alone: " << f.name << " (" << why << ")\n";
    }

    // Sorts each file into one of four: the file of a row, a new item, one held back to be bound
    // by UID, or one left alone. A row whose file is not met keeps an empty place in row_there,
    // and that reads as deleted there.
    void read_there(Plan& p, std::vector<std::optional<ThereItem>>& row_there, std::vector<ThereItem>& fresh,
                    const std::map<std::string, std::string>& was_alone) {
        const bool afresh = m_options.new_vdir;
        std::map<std::string, std::size_t> row_of_file, row_of_uid;
        for (std::size_t r = 0; r < p.rows.size(); ++r) row_of_file[p.rows[r].file] = r, row_of_uid[p.rows[r].uid] = r;
        // UIDs of the new files taken so far, so that a second file with the same UID is left
        // alone.
        std::set<std::string> fresh_uids;
        // Afresh: files holding a row's UID under another name, bound below to rows no file of their name holds.
        std::vector<std::tuple<VdirFile, std::string, std::string>> by_uid;
        for (const VdirFile& f : p.folder.files()) {
            const auto at = row_of_file.find(f.name);
            if (!f.plain) {
                left_alone(p, f, "not a plain file", was_alone);
                // The place is filled without content so that the plan skips the row. Left empty,
                // it would read as deleted there, and the item here could be removed for it.
                if (at != row_of_file.end()) row_there[at->second] = ThereItem{f.name, "", f.tag, std::nullopt, {}};
                continue;
            }
            std::string text;
            bool read = false;
            if (at != row_of_file.end()) {
                const Row& row = p.rows[at->second];
                // Starts as unchanged, with the row's content; the lines below correct this when
                // the tag differs.
                ThereItem t{f.name, row.uid, f.tag, row.content, std::nullopt};
                bool its_own = true;
                if (f.tag != row.tag) {
                    if (!p.folder.read(f.name, text)) {
                        left_alone(p, f, "it cannot be read", was_alone);
                        t.content.reset();
                    } else {
                        read = true;
                        const std::string shadow = m_state.shadow(row.collection, row.uid);
                        // The text is the one last synced and just the tag is new, as when a file
                        // is written again with the same bytes. The content stands, and the state
                        // learns the tag so that the next run need not read the file.
                        if (text == shadow) {
                            p.retagged.push_back({row.collection, row.uid, row.file, row.content, f.tag});
                        } else {
                            const Mapped m = p.kind->map(text, &shadow);
                            // In a vdir taken afresh a file of the row's name is its item only under its UID.
                            its_own = !afresh || m.uid == row.uid;
                            t.content = m.content;
                            t.stale = m.stale;
                            if (its_own && !m.content) left_alone(p, f, m.reason, was_alone);
                            // A text kept here tells later steps that the file differs from the
                            // shadow; where there is none, the shadow is its text.
                            t.text = text;
                        }
                    }
                }
                // A file of the row's name that holds another UID goes on below as any other file,
                // with its text already read.
                if (its_own) {
                    row_there[at->second] = std::move(t);
                    continue;
                }
            }
            if (!read && !p.folder.read(f.name, text)) {
                left_alone(p, f, "it cannot be read", was_alone);
                continue;
            }
            // No shadow is given, since the file is not known to be one Kelm has synced.
            const Mapped m = p.kind->map(text, nullptr);
            if (!m.content) {
                left_alone(p, f, m.reason, was_alone);
                continue;
            }
            if (afresh && row_of_uid.contains(m.uid) && !fresh_uids.contains(m.uid)) {
                by_uid.emplace_back(f, m.uid, std::move(text));
                continue;
            }
            // A UID stands for one item: one already held by a row or by an earlier new file is
            // not taken a second time.
            if (row_of_uid.contains(m.uid) || fresh_uids.contains(m.uid)) {
                left_alone(p, f, "another file holds its UID " + m.uid, was_alone);
                continue;
            }
            fresh_uids.insert(m.uid);
            fresh.push_back({f.name, m.uid, f.tag, m.content, std::move(text)});
        }
        for (auto& [f, uid, text] : by_uid) {
            // Just files whose UID was found in row_of_uid were held back, so at() finds it.
            const std::size_t r = row_of_uid.at(uid);
            // The row was bound by its own file name, or by a held-back file that came earlier.
            if (row_there[r]) {
                left_alone(p, f, "another file holds its UID " + uid, was_alone);
                continue;
            }
            // The row's item, under a new name: the state learns the name now (and the tag once the
            // file is read as it was synced), whatever the step below makes of it.
            Row& row = p.rows[r];
            // Changed in the plan's own row, before plan() copies it into a step, so that writing,
            // removing and recording all use the new name.
            row.file = f.name;
            const std::string shadow = m_state.shadow(row.collection, row.uid);
            if (text == shadow) {
                p.retagged.push_back({row.collection, row.uid, row.file, row.content, f.tag});
                row_there[r] = ThereItem{f.name, uid, f.tag, row.content, std::nullopt};
                continue;
            }
            // The text is not the one synced, so no tag goes with the new name here; a step that
            // records the row brings the file's tag.
            p.retagged.push_back({row.collection, row.uid, row.file, row.content, std::string()});
            const Mapped m = p.kind->map(text, &shadow);
            if (!m.content) left_alone(p, f, m.reason, was_alone);
            row_there[r] = ThereItem{f.name, uid, f.tag, m.content, std::move(text), m.stale};
        }
    }

    const Options& m_options;
    const State& m_state;
    const Book& m_book;
    const JournalView& m_journal;
    std::ostream& m_out;
};

// The last synced content comes last, so that an item gone from both sides can still be named.
std::string label_of(const Plan& p, const Step& s) {
    if (s.here) return p.kind->label(*s.here);
    if (s.there && s.there->content) return p.kind->label(*s.there->content);
    if (s.row) return p.kind->label(s.row->content);
    return "?";
}

// Used on the plan, and again after the writes, when failed may be set. A failed step counts as
// failed alone, not as an addition, a change or a conflict.
void count(Tally& t, const Step& s) {
    using enum Action;
    if (s.failed) {
        ++t.failed;
        return;
    }
    switch (s.decision.action) {
    case kCreateThere: ++t.added_there; break;
    case kUpdateThere: ++t.changed_there; break;
    case kDeleteThere: ++t.deleted_there; break;
    case kCreateHere: ++t.added_here; break;
    case kUpdateHere: ++t.changed_here; break;
    case kDeleteHere: ++t.deleted_here; break;
    // Each side gains one item: the server's version is added here, and Kelm's becomes a new file
    // there.
    case kKeepBoth: ++t.added_here, ++t.added_there; break;
    default: break;
    }
    if (s.decision.conflict) ++t.conflicts;
}

// Refuses a run that would delete much of a collection on one side, or
// every item synced with it from the data folder (a vdir that holds none of
// them any more is another one, or one emptied: never mirrored unasked).
void guard_deletions(const Plan& p, const Options& options, std::ostream& out) {
    // The two sides are judged apart, so 4 deletions here and 4 there do not add up to 8.
    for (const Action side : {Action::kDeleteHere, Action::kDeleteThere}) {
        std::vector<std::string> labels;
        for (const Step& s : p.steps)
            if (s.decision.action == side) labels.push_back(label_of(p, s));
        const int n = static_cast<int>(labels.size()), rows = static_cast<int>(p.rows.size());
        const bool all_here = side == Action::kDeleteHere && n > 0 && n == rows;
        // Up to 5 deletions pass, and more pass up to a quarter of the rows: 6 of 24 is let
        // through since 6 x 4 <= 24, 6 of 23 is refused. Deleting the items of all rows from the
        // data folder is refused whatever the number, even 1 of 1.
        if (options.force || ((n <= kFewDeletions || n * 4 <= rows) && !all_here)) continue;
        const char* where = side == Action::kDeleteHere ? "in the data folder" : "in the vdir";
        // Listed before the exception, whose message points to the lines above.
        for (const std::string& l : labels) out << p.kind->name() << ": would delete " << where << ": " << l << '\n';
        if (all_here)
            throw Refused(p.folder.folder().string() + " holds none of the " + std::to_string(rows) +
                          " items synced with it (emptied?); --force would delete the " + std::to_string(n) +
                          " items in the data folder too (listed above), --new-vdir would keep them and add them to " +
                          options.vdir.string() + " again: nothing was synced");
        throw Refused(std::string(p.kind->name()) + ": the run would delete " + std::to_string(n) + " of " +
                      std::to_string(rows) + " items " + where +
                      " (listed above); run again with --force to delete them: nothing was synced");
    }
}

// The vdir and its collection folders are the folders named, never a link to
// another: whatever Kelm writes or removes there stays where the user looks.
void refuse_linked_folders(const Options& options) {
    std::filesystem::path vdir = options.vdir;
    // With the slash at the end the system would follow the link, and the check below would see
    // the folder behind it.
    if (!vdir.has_filename() && vdir.has_relative_path()) vdir = vdir.parent_path();  // "vdir/" is "vdir"
    for (const std::filesystem::path& folder : {vdir, vdir / "calendar", vdir / "contacts"}) {
        std::error_code ec;
        // The status is the link's own, not its target's, so a link that leads nowhere is caught
        // too. A folder that does not exist yet passes.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(folder, ec))) continue;
        const std::filesystem::path target = std::filesystem::read_symlink(folder, ec);
        throw Refused(folder.string() + " is a symbolic link (to " + target.string() +
                      "); give the folder itself: nothing was synced");
    }
}

// Whether any file of the vdir holds an item Kelm wrote.
bool vdir_holds_kelm_items(const Plan& p) {
    // Reads the files one by one and stops at the first that holds the marker; entries that are
    // not plain or cannot be read are passed over.
    for (const VdirFile& f : p.folder.files()) {
        std::string text;
        if (f.plain && p.folder.read(f.name, text) && text.find("X-KELM-") != std::string::npos) return true;
    }
    return false;
}

// Tries uid.ext, then uid-2.ext, uid-3.ext and so on. The entry itself is looked at and not what a
// link leads to, so a dangling link counts as taken.
std::string free_name(const Collection& folder, const std::string& uid, std::string_view extension) {
    std::error_code ec;
    std::string name = uid + std::string(extension);
    for (int n = 2;
         std::filesystem::symlink_status(folder.folder() / name, ec).type() != std::filesystem::file_type::not_found;
         ++n)
        name = uid + "-" + std::to_string(n) + std::string(extension);
    return name;
}

// Turns a failure into an exception that ends the run. It is used before the state is written, so
// the next sync still decides from the old state.
void check(std::optional<platform::Failure> failure, const Collection& folder, const std::string& name) {
    if (failure) throw storage::SaveFailed((folder.folder() / name).string(), std::move(*failure));
}

// Writes a new file for content under uid; returns its name.
std::string create_file(Plan& p, const std::string& uid, const std::string& text, std::string preferred) {
    // The preferred name is the row's own, so that an item made again gets its old file name back,
    // unless something now stands there.
    std::error_code ec;
    if (preferred.empty() || std::filesystem::symlink_status(p.folder.folder() / preferred, ec).type() !=
                                 std::filesystem::file_type::not_found)
        preferred = free_name(p.folder, uid, p.kind->extension());
    check(p.folder.write(preferred, text, Target::kNewFile), p.folder, preferred);
    return preferred;
}

// The vdir's part of a step: files written or removed.
void write_there(Plan& p, Step& s, const State& state) {
    using enum Action;
    // Set for every step, even one that writes nothing here, because record() uses the UID later.
    // An item new in the data folder has neither row nor file, and both stay empty until it is
    // created.
    s.uid = s.row ? s.row->uid : s.there ? s.there->uid : std::string();
    s.file = s.row ? s.row->file : s.there ? s.there->file : std::string();
    switch (s.decision.action) {
    case kCreateThere: {
        // An item that was synced before keeps its UID when it is made again; just one without any
        // gets a new one.
        if (s.uid.empty()) s.uid = new_uid();
        s.text = p.kind->render(*s.here, s.uid);
        s.file = create_file(p, s.uid, s.text, s.file);
        // Read after the write, since this is the tag the next run will compare with. An older one
        // would make the file look changed there.
        s.tag = p.folder.tag_of(s.file);
        break;
    }
    case kUpdateThere: {
        // A file without kept text is as it was last synced, so the shadow is what it says. New
        // files have their text kept, so the row is there when it is needed.
        const std::string theirs = s.there->text ? *s.there->text : state.shadow(s.row->collection, s.row->uid);
        // From what the file says now: Kelm's content replaces what differs from it there.
        const Content& base = s.there && s.there->content ? *s.there->content : s.row->content;
        s.text = p.kind->rewrite(theirs, base, *s.here, s.uid);
        // A rewrite that changes nothing is not written, and the file is not touched without need.
        if (s.text != theirs) check(p.folder.write(s.file, s.text, Target::kPlainFile), p.folder, s.file);
        s.tag = p.folder.tag_of(s.file);
        break;
    }
    case kDeleteThere: {
        std::optional<platform::Failure> failure = p.folder.remove(s.file);
        // A file that is already gone is as good as removed.
        if (failure && failure->error != ENOENT) check(std::move(failure), p.folder, s.file);
        break;
    }
    case kKeepBoth: {
        s.extra.collection = std::string(p.kind->name());
        // The file under the old UID stays with the server's version, so Kelm's needs a UID of its
        // own.
        s.extra.uid = new_uid();
        s.extra.content = *s.here;
        s.extra_text = p.kind->render(*s.here, s.extra.uid);
        s.extra.file = create_file(p, s.extra.uid, s.extra_text, {});
        s.extra.tag = p.folder.tag_of(s.extra.file);
        break;
    }
    default: break;
    }
    // The other side changed what Kelm's own properties stand beside: they are made right.
    const bool stays = s.decision.action == kNothing || s.decision.action == kRecord ||
                       s.decision.action == kUpdateHere || s.decision.action == kKeepBoth;
    // Here the roles are turned round: the row's content is the base and what the file says now is
    // the goal, so the change made there stays while Kelm's own properties are brought in line
    // with it.
    if (stays && s.row && s.there && s.there->stale && s.there->text && s.there->content) {
        const std::string text = p.kind->rewrite(*s.there->text, s.row->content, *s.there->content, s.row->uid);
        if (text != *s.there->text) {
            check(p.folder.write(s.there->file, text, Target::kPlainFile), p.folder, s.there->file);
            // The new text and tag replace the old ones so that record() stores the file as it now
            // is, and so that reconcile() sees that something was written there.
            s.there->text = text;
            s.there->tag = p.folder.tag_of(s.there->file);
        }
    }
}

// The data folder's part of a step.
void write_here(const Plan& p, Step& s, Book& book, std::ostream& out) {
    using enum Action;
    // Changes go to the book; reconcile() calls its write() once, after the steps of both
    // collections.
    std::string why;
    switch (s.decision.action) {
    case kCreateHere:
    case kKeepBoth: s.failed = !book.add(*s.there->content, why); break;
    case kUpdateHere:
        // The old item goes out before the new one comes in. If the new one is not taken, the old
        // one is put back and the step is marked failed, so the item is not lost from the data
        // folder.
        if (book.remove(*s.here) && !book.add(*s.there->content, why)) {
            book.add(*s.here, why);
            s.failed = true;
        }
        break;
    case kDeleteHere: book.remove(*s.here); break;
    default: break;
    }
    if (s.failed) out << p.kind->name() << ": not carried here: " << label_of(p, s) << " (" << why << ")\n";
}

// The state's part of a step.
void record(const Plan& p, const Step& s, const State& state, StateChanges& changes) {
    using enum Action;
    const std::string collection(p.kind->name());
    // A file whose text was not kept still matches its shadow, so that is stored again.
    auto there_text = [&] {
        return s.there->text ? *s.there->text : state.shadow(collection, s.row ? s.row->uid : s.there->uid);
    };
    // The row stays as it was, so the next sync meets the same difference and tries again.
    if (s.failed) return;
    switch (s.decision.action) {
    case kNothing:
        // Changed there in what Kelm does not keep (a location, an alarm): the shadow follows.
        if (s.row && s.there && s.there->text)
            changes.rows.push_back(
                {{collection, s.row->uid, s.row->file, s.row->content, s.there->tag}, *s.there->text});
        break;
    case kRecord:
        // A file paired with an item by equal content has no row yet; its own UID starts one.
        changes.rows.push_back(
            {{collection, s.row ? s.row->uid : s.there->uid, s.there->file, *s.here, s.there->tag}, there_text()});
        break;
    case kCreateThere:
    // The UID, file, text and tag are those write_there left in the step, so it must have run
    // first.
    case kUpdateThere: changes.rows.push_back({{collection, s.uid, s.file, *s.here, s.tag}, s.text}); break;
    case kCreateHere:
    case kUpdateHere:
        changes.rows.push_back({{collection, s.uid, s.there->file, *s.there->content, s.there->tag}, there_text()});
        break;
    case kKeepBoth:
        // Two rows come of one: the server's version goes on under the old UID, and Kelm's version
        // gets a row for the file just made.
        changes.rows.push_back({{collection, s.uid, s.there->file, *s.there->content, s.there->tag}, there_text()});
        changes.rows.push_back({s.extra, s.extra_text});
        break;
    case kDeleteThere:
    case kDeleteHere:
    case kForget:
        // With no row the state has nothing to drop.
        if (s.row) changes.gone.emplace_back(collection, s.row->uid);
        break;
    }
}

}  // namespace

Tally& Tally::operator+=(const Tally& t) {
    added_here += t.added_here, added_there += t.added_there;
    changed_here += t.changed_here, changed_there += t.changed_there;
    deleted_here += t.deleted_here, deleted_there += t.deleted_there;
    conflicts += t.conflicts, left_alone += t.left_alone, failed += t.failed;
    return *this;
}

std::string summary_line(const std::string& collection, const Tally& t) {
    std::string line = collection + ": added " + std::to_string(t.added_here) + " here, " +
                       std::to_string(t.added_there) + " there; changed " + std::to_string(t.changed_here) + " here, " +
                       std::to_string(t.changed_there) + " there; deleted " + std::to_string(t.deleted_here) +
                       " here, " + std::to_string(t.deleted_there) + " there; " + std::to_string(t.conflicts) +
                       (t.conflicts == 1 ? " conflict; " : " conflicts; ") + std::to_string(t.left_alone) +
                       " left alone";
    if (t.failed > 0) line += "; " + std::to_string(t.failed) + " not carried (no room)";
    return line;
}

// Works in fixed stages: guards and plans for both collections, then the vdir's files, the data
// files, the state, and last the emptied journal. A run stopped on the way leaves the old state in
// place; what it had already carried over is then found equal on both sides by the next run, which
// just records it.
Outcome reconcile(const Options& options, std::ostream& out) {
    refuse_linked_folders(options);
    Book book(options.data, *options.calls);
    State state(options.data);
    // A state belongs to one vdir: another is a wrong --vdir, a second vdir or a moved one, never
    // a vdir whose items were all deleted. A state from before the vdir was recorded takes this one.
    const std::string vdir = State::vdir_identity(options.vdir);
    const std::optional<std::string> synced_with = state.vdir();
    if (synced_with && *synced_with != vdir && !options.new_vdir) {
        std::error_code ec;
        const bool gone = !std::filesystem::exists(*synced_with, ec);
        throw Refused(vdir + " is not the vdir this data folder was synced with (" + *synced_with +
                      (gone ? ", which is gone: moved?" : "") + "); run again with --new-vdir to sync with " + vdir +
                      " from now on, deleting nothing on either side: nothing was synced");
    }
    // Read once, before planning, so that the entries followed and the mark stored at the end
    // belong to the same text.
    const JournalView journal = read_journal(options, state);
    Planner planner(options, state, book, journal, out);
    std::vector<Plan> plans;
    for (const CollectionKind* kind : {&calendar_kind(), &cards_kind()}) plans.push_back(planner.plan(*kind));

    // A data folder without files would make each synced item look deleted here, and the vdir
    // would be emptied to match.
    if (!book.has_kelm_files() && !options.force) {
        const bool kelm_items = state.holds_items() || std::any_of(plans.begin(), plans.end(), [](const Plan& p) {
                                    return vdir_holds_kelm_items(p);
                                });
        if (kelm_items)
            throw Refused(options.data.string() + " holds no Kelm files, but the " +
                          (state.holds_items() ? std::string("sync state") : std::string("vdir")) +
                          " holds Kelm's items (a wrong data folder?); run with --force to fill this folder from "
                          "the vdir: nothing was synced");
    }
    // Both collections are checked before either is carried out, so a refusal over the cards
    // leaves the calendar untouched too.
    for (const Plan& p : plans) guard_deletions(p, options, out);

    Outcome outcome;
    for (Plan& p : plans) {
        Tally& t = outcome.tallies[std::string(p.kind->name())];
        t.left_alone = static_cast<int>(p.left_alone.size());
        for (const Step& s : p.steps) {
            // This count is of the plan, and is what a dry run returns; a real run counts again
            // after the writes.
            count(t, s);
            if (s.decision.action == Action::kNothing || s.decision.action == Action::kRecord) continue;
            if (options.dry_run)
                out << p.kind->name() << ": " << action_name(s.decision.action) << ": " << label_of(p, s) << '\n';
            else if (s.decision.conflict)
                out << p.kind->name() << ": conflict: " << label_of(p, s) << " was changed on both sides; "
                    << (s.decision.action == Action::kKeepBoth
                            ? "both kept, the server's in place, Kelm's as a new item"
                        : s.decision.action == Action::kUpdateHere ? "the server's version kept"
                                                                   : "Kelm's version kept")
                    << '\n';
        }
    }
    if (options.dry_run) return outcome;

    // The vdir first, then the data files, the state last.
    for (Plan& p : plans) {
        // Both folders are there after a run, as vdirsyncer's storages need them.
        if (!p.folder.exists()) check(p.folder.make(), p.folder, {});
        for (Step& s : p.steps) {
            // Kept because write_there may bring a stale file's properties in line, which shows
            // only as a changed text and not in the action.
            const std::string before = s.there && s.there->text ? *s.there->text : std::string();
            write_there(p, s, state);
            const Action a = s.decision.action;
            // The caller runs the sync command a second time when this is set. An update counts
            // even if the rewritten text came out equal to the file's.
            if (a == Action::kCreateThere || a == Action::kDeleteThere || a == Action::kKeepBoth ||
                (a == Action::kUpdateThere && !s.text.empty()) ||
                (s.there && s.there->text && *s.there->text != before))
                outcome.wrote_there = true;
        }
    }
    for (Plan& p : plans) p.folder.sync_names();
    for (Plan& p : plans)
        for (Step& s : p.steps) write_here(p, s, book, out);
    outcome.wrote = book.changed();
    book.write();

    StateChanges changes;
    for (Plan& p : plans) {
        Tally& t = outcome.tallies[std::string(p.kind->name())];
        // Starts from zero, since adding to the count made from the plan would tell each change
        // twice. Failures in the data folder are known only now.
        t = Tally{};
        t.left_alone = static_cast<int>(p.left_alone.size());
        for (const Step& s : p.steps) {
            count(t, s);
            record(p, s, state, changes);
            if (s.decision.action == Action::kUpdateThere && s.row)
                outcome.pushed[{s.row->collection, s.row->uid}] = s.row->content;
        }
        changes.retagged.insert(changes.retagged.end(), p.retagged.begin(), p.retagged.end());
        if (p.left_alone_changed) changes.left_alone[std::string(p.kind->name())] = p.left_alone;
    }
    // Stored together with the rows, so that a run stopped before the journal is emptied does not
    // have its entries followed again.
    if (!journal.text.empty()) changes.journal_folded = journal.mark;
    // A run that has nothing to store does not start a state just to name the vdir.
    if (synced_with != vdir && (state.exists() || !changes.empty())) changes.vdir = vdir;
    for (const Plan& p : plans)
        for (const Step& s : p.steps)
            if (s.decision.action != Action::kNothing) outcome.wrote = true;
    if (!changes.empty()) {
        state.write(changes);
        outcome.wrote = true;
    }
    // Emptied after the state is written: until then the entries are what leads an edited head
    // back to its row, and a failed state write must leave them for the next run.
    if (!journal.text.empty()) {
        platform::Files files(options.data, {}, *options.calls);
        if (auto failure = files.write(std::string(storage::kJournalName), {}, Target::kPlainFile))
            throw storage::SaveFailed(std::string(storage::kJournalName), std::move(*failure));
    }
    // Told when an earlier vdir is replaced, not when a state learns its first one.
    if (synced_with && changes.vdir)
        out << "synced with " << vdir << " from now on, no longer " << *synced_with << '\n';
    return outcome;
}

}  // namespace kelm::sync
