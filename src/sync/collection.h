// SPDX-License-Identifier: MIT
// What the sync needs of a kind of item, the calendar's and the cards': how
// a vdir file maps to what Kelm stores, how Kelm's content is written as a
// file, and how a file is rewritten so that only what Kelm changed changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/journal.h"
#include "sync/plan.h"

namespace kelm::sync {

// A vdir file as Kelm reads it: its UID, and what Kelm would store of it, or
// why Kelm cannot keep it (then it is left alone).
struct Mapped {
    std::string uid;
    std::optional<Content> content;
    std::string reason;
    // Kelm's own properties in it were out of date, and passed over: the file
    // is to be written again with them right.
    bool stale = false;
};

class CollectionKind {
public:
    virtual ~CollectionKind() = default;
    // The vdir folder's name and its files' ending.
    virtual std::string_view name() const = 0;
    virtual std::string_view extension() const = 0;

    // The text of a file; the shadow, when there is one, tells what Kelm wrote
    // of it last, so that Kelm's own properties that another program left
    // behind when it changed the item are not taken for the item.
    virtual Mapped map(std::string_view text, const std::string* shadow) const = 0;
    // A new file of the content under the UID.
    virtual std::string render(const Content& content, const std::string& uid) const = 0;
    // The file's text with what Kelm changed from base to ours carried over,
    // and everything else kept; maps back to ours.
    virtual std::string rewrite(std::string_view theirs, const Content& base, const Content& ours,
                                const std::string& uid) const = 0;
    // A short name for the report: the summary and date, or a card's first line.
    virtual std::string label(const Content& content) const = 0;

    // The journal's kind of change for the content's head, and the head's bytes:
    // the record (or card) that names the item, followed through edits.
    virtual storage::Change::Kind head_kind(const Content& content) const = 0;
    virtual std::string head(const Content& content) const = 0;
    // Whether the journal's entry is about heads of this kind of item.
    virtual bool follows(storage::Change::Kind kind) const = 0;
};

const CollectionKind& calendar_kind();
const CollectionKind& cards_kind();

}  // namespace kelm::sync
