// SPDX-License-Identifier: MIT
// The cards kind: vCard files, mapped and written by the card exchange, with
// a card that came from elsewhere rewritten property by property.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <set>

#include "interchange/card_text.h"
#include "interchange/text.h"
#include "interchange/vcard.h"
#include "sync/collection.h"

namespace kelm::sync {

namespace {

// One content line: its name (upper case, without a group), and its value.
struct Line {
    // What properties are matched by; group and parameters are left out.
    std::string name;
    // Still escaped as in the file; plain() undoes that.
    std::string value;
    // The whole unfolded line with group and parameters, which rewrite() puts back so that these
    // are not lost.
    std::string raw;
};

// Works on unfolded lines, since a long property may be spread over several lines of the file.
std::vector<Line> lines_of(std::string_view text) {
    std::vector<Line> out;
    for (const std::string& raw : interchange::unfolded_lines(text)) {
        std::size_t colon = std::string::npos;
        bool quoted = false;
        for (std::size_t i = 0; i < raw.size() && colon == std::string::npos; ++i) {
            // A colon inside a quoted parameter does not end the name: ADR;LABEL="a:b":;;x has the
            // value ;;x.
            if (raw[i] == '"') quoted = !quoted;
            if (raw[i] == ':' && !quoted) colon = i;
        }
        if (colon == std::string::npos) continue;
        // Without a parameter find() gives npos, the largest value, so the minimum is the colon.
        std::string name = raw.substr(0, std::min(colon, raw.find(';')));
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A group before the name is cut off: item1.TEL is found as TEL.
        if (const std::size_t dot = name.find('.'); dot != std::string::npos) name.erase(0, dot + 1);
        out.push_back({name, raw.substr(colon + 1), raw});
    }
    return out;
}

std::vector<std::string> values_named(const std::vector<Line>& lines, const std::string& name) {
    std::vector<std::string> out;
    for (const Line& l : lines)
        if (l.name == name) out.push_back(l.value);
    return out;
}

std::vector<std::string> raws_named(const std::vector<Line>& lines, const std::string& name) {
    std::vector<std::string> out;
    for (const Line& l : lines)
        if (l.name == name) out.push_back(l.raw);
    // Sorted, so that the same lines in another order compare as equal.
    std::sort(out.begin(), out.end());
    return out;
}

// A text value unescaped; the parts of a structured one joined by blanks.
std::string plain(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // An escaped character is taken literally, so an escaped semicolon stays a semicolon while
        // a bare one becomes a blank. A backslash at the very end is kept.
        if (c == '\\' && i + 1 < value.size()) {
            c = value[++i];
            out += (c == 'n' || c == 'N') ? '\n' : c;
        } else {
            out += c == ';' ? ' ' : c;
        }
    }
    // Empty parts at the edges leave blanks that are cut here: ;;Main St;Town becomes "Main St
    // Town".
    const std::size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

// Does all that plain() does, unescaping and semicolons included, so that a card line can be
// compared with a value that went through plain().
std::string trimmed(std::string_view s) { return plain(s); }

// The values of the properties the card's lines are read from, when Kelm's own lines are not there.
std::map<std::string, std::vector<std::string>> standard_values(const std::vector<Line>& lines) {
    std::map<std::string, std::vector<std::string>> out;
    for (const char* name : {"FN", "TEL", "EMAIL", "ORG", "ADR"})
        for (const std::string& v : values_named(lines, name)) out[name].push_back(plain(v));
    // A note is split at its line breaks, because a card holds lines: a note of two lines gives
    // two values that can be found and replaced one by one.
    for (const std::string& note : values_named(lines, "NOTE")) {
        const std::string text = plain(note);
        std::size_t from = 0;
        for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
            out["NOTE"].push_back(trimmed(text.substr(from, end - from)));
        out["NOTE"].push_back(trimmed(text.substr(from)));
    }
    return out;
}

// The six lines as Kelm wrote them, or an empty vector when there are none at all. A missing
// number among others leaves a blank line in its place.
std::vector<std::string> kelm_lines(const std::vector<Line>& lines) {
    std::vector<std::string> out(6);
    bool any = false;
    for (const Line& l : lines)
        if (l.name.size() == 12 && l.name.starts_with("X-KELM-LINE") && l.name[11] >= '1' && l.name[11] <= '6') {
            // Unescaped without plain(), which would turn semicolons into blanks and trim the
            // ends; the lines have to come back as they were.
            std::string v;
            for (std::size_t i = 0; i < l.value.size(); ++i) {
                char c = l.value[i];
                if (c == '\\' && i + 1 < l.value.size()) c = l.value[++i] == 'n' ? '\n' : l.value[i];
                v += c;
            }
            // X-KELM-LINE1 goes to index 0 and X-KELM-LINE6 to index 5.
            out[l.name[11] - '1'] = v;
            any = true;
        }
    if (!any) out.clear();
    return out;
}

// Another program changed the card's properties and left Kelm's own lines
// as they were: its change is carried into the lines, value by value.
std::vector<std::string> follow_change(std::vector<std::string> card, const std::vector<Line>& old_lines,
                                       const std::vector<Line>& new_lines) {
    // The card must not be empty, as a new FN may be written to its first line; map() calls this
    // only when Kelm's lines are there.
    auto before = standard_values(old_lines), after = standard_values(new_lines);
    auto find = [&](const std::string& value) -> int {
        for (std::size_t i = 0; i < card.size(); ++i)
            if (trimmed(card[i]) == value && !value.empty()) return static_cast<int>(i);
        return -1;
    };
    std::vector<std::string> extra;
    for (const char* name : {"FN", "TEL", "EMAIL", "ORG", "ADR", "NOTE"}) {
        std::vector<std::string> removed, added;
        for (const std::string& v : before[name])
            if (std::count(after[name].begin(), after[name].end(), v) <
                std::count(before[name].begin(), before[name].end(), v))
                removed.push_back(v);
        for (const std::string& v : after[name])
            if (std::count(before[name].begin(), before[name].end(), v) <
                std::count(after[name].begin(), after[name].end(), v))
                added.push_back(v);
        for (std::size_t i = 0; i < std::max(removed.size(), added.size()); ++i) {
            const int at = i < removed.size() ? find(removed[i]) : -1;
            if (i < added.size()) {
                if (at >= 0)
                    card[at] = added[i];
                else if (std::string(name) == "FN")
                    card[0] = added[i];
                else
                    extra.push_back(added[i]);
            } else if (at >= 0) {
                // The line is blanked and not erased, so the others keep their positions.
                card[at].clear();
            }
        }
    }
    // Done after the loop over the properties, so that lines blanked by one property can take
    // values of another. The first line is passed over, as FN goes there. A value that finds no
    // blank line is left out.
    for (const std::string& v : extra)
        for (std::size_t i = 1; i < card.size(); ++i)
            if (trimmed(card[i]).empty()) {
                card[i] = v;
                break;
            }
    return card;
}

// Takes off the one-byte mark, so the content must not be empty.
std::string card_text(const Content& content) { return content.substr(1); }

// Stateless like the calendar's kind. A content is the mark C and the card's text, and map() and
// render() convert between that and a vCard.
class CardsKind : public CollectionKind {
public:
    std::string_view name() const override { return "contacts"; }
    std::string_view extension() const override { return ".vcf"; }

    Mapped map(std::string_view text, const std::string* shadow) const override {
        Mapped m;
        const std::vector<Line> lines = lines_of(text);
        const std::vector<std::string> uids = values_named(lines, "UID");
        if (uids.size() == 1) m.uid = uids.front();
        interchange::ImportReport report;
        std::vector<std::string> cards;
        try {
            cards = interchange::read_vcards(text, report);
        } catch (const interchange::ImportFailed& e) {
            m.reason = e.what();
            return m;
        }
        // Counted before the UID is looked at: a file of two cards usually has two UIDs, and the
        // number of cards is the more useful reason.
        if (cards.size() != 1) {
            m.reason = "it holds " + std::to_string(cards.size()) + " cards";
            return m;
        }
        if (m.uid.empty()) {
            m.reason = uids.empty() ? "it has no UID" : "it has more than one UID";
            return m;
        }
        std::string card = cards.front();
        if (shadow) {
            const std::vector<Line> old_lines = lines_of(*shadow);
            const std::vector<std::string> own = kelm_lines(lines);
            // Kelm's lines are stale when they are present and the same as in the shadow while the
            // standard properties differ. If both were changed, the card stays as read_vcards()
            // gave it.
            if (!own.empty() && own == kelm_lines(old_lines) && standard_values(lines) != standard_values(old_lines)) {
                interchange::ImportReport ignored;
                card = interchange::card_text_of_lines(follow_change(own, old_lines, lines), "card", ignored);
                m.stale = true;
            }
        }
        // A card of nothing but blanks and line breaks is refused.
        if (card.find_first_not_of("\n ") == std::string::npos) {
            m.reason = "it is blank";
            return m;
        }
        m.content = "C" + card;
        return m;
    }

    std::string render(const Content& content, const std::string& uid) const override {
        return interchange::vcard_of_card(card_text(content), uid);
    }

    // Merges line by line: it starts from their lines and touches only names for which Kelm's
    // renderings of base and ours differ. A property that neither rendering has, a PHOTO for
    // instance, stays as it is.
    std::string rewrite(std::string_view theirs_text, const Content& base, const Content& ours,
                        const std::string& uid) const override {
        const std::string plain_text = render(ours, uid);
        const std::vector<Line> theirs = lines_of(theirs_text), b = lines_of(render(base, uid)),
                                o = lines_of(plain_text);
        // Fewer than two lines cannot hold both BEGIN and END, and the insertion below counts on a
        // last line.
        if (theirs.size() < 2) return plain_text;
        std::set<std::string> names;
        for (const auto* side : {&b, &o})
            for (const Line& l : *side) names.insert(l.name);
        std::vector<std::string> out;
        for (const Line& l : theirs) out.push_back(l.raw);
        for (const std::string& name : names) {
            // The frame and the identity of their card are kept as they are.
            if (name == "BEGIN" || name == "END" || name == "VERSION" || name == "UID") continue;
            const std::vector<std::string> base_lines = raws_named(b, name), ours_lines = raws_named(o, name);
            if (base_lines == ours_lines) continue;
            const bool kelms = name.starts_with("X-KELM-") || name == "FN" || name == "N" || name == "NOTE";
            std::vector<std::string> remove, add;
            // Names that are Kelm's are replaced whole, and so are others if their side still has
            // the lines of the base.
            if (kelms || raws_named(theirs, name) == base_lines) {
                remove = raws_named(theirs, name);
                add = ours_lines;
            } else {
                // The other side's own values stay; Kelm's change goes value by value.
                const std::vector<std::string> bv = values_named(b, name), ov = values_named(o, name);
                // With TEL 1 in the base, 2 in ours, and 1 and 3 in theirs, 1 is removed, 2 is
                // added and 3 stays. A value their side already has is not added twice.
                for (const Line& l : theirs)
                    if (l.name == name && std::find(bv.begin(), bv.end(), l.value) != bv.end() &&
                        std::find(ov.begin(), ov.end(), l.value) == ov.end())
                        remove.push_back(l.raw);
                const std::vector<std::string> tv = values_named(theirs, name);
                for (const Line& l : o)
                    if (l.name == name && std::find(bv.begin(), bv.end(), l.value) == bv.end() &&
                        std::find(tv.begin(), tv.end(), l.value) == tv.end())
                        add.push_back(l.raw);
            }
            auto first = std::find_if(out.begin(), out.end(), [&](const std::string& raw) {
                return std::find(remove.begin(), remove.end(), raw) != remove.end();
            });
            // New lines take the place of the first one removed. If none is removed, they go
            // before the last line.
            std::size_t at = first == out.end() ? out.size() - 1 : static_cast<std::size_t>(first - out.begin());
            for (auto it = out.begin(); it != out.end();) {
                if (std::find(remove.begin(), remove.end(), *it) != remove.end()) {
                    if (static_cast<std::size_t>(it - out.begin()) < at) --at;
                    it = out.erase(it);
                } else {
                    ++it;
                }
            }
            if (at > out.size() - 1) at = out.size() - 1;  // before END:VCARD
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
        }
        std::string merged;
        // The lines were unfolded for the comparison and have to be folded again for the file.
        for (const std::string& raw : out) merged += interchange::folded_line(raw);
        // As for the calendar, the merge counts only if it reads back as exactly ours. A value
        // kept from the other side that changes the mapped card leads to the plain rendering.
        if (map(merged, nullptr).content == ours) return merged;
        return plain_text;
    }

    std::string label(const Content& content) const override {
        const interchange::CardLines lines = interchange::utf8_lines_of_card(card_text(content));
        // The first line that is not blank names the card, which need not be line one.
        for (const std::string& l : lines)
            if (!trimmed(l).empty()) return "card \"" + trimmed(l) + "\"";
        return "a blank card";
    }

    storage::Change::Kind head_kind(const Content&) const override { return storage::Change::Kind::kCard; }
    // A card has no further records, so its head is the whole text without the mark.
    std::string head(const Content& content) const override { return card_text(content); }
    bool follows(storage::Change::Kind kind) const override { return kind == storage::Change::Kind::kCard; }
};

}  // namespace

const CollectionKind& cards_kind() {
    // One instance for the whole run, made at the first call.
    static const CardsKind kind;
    return kind;
}

}  // namespace kelm::sync
