// SPDX-License-Identifier: MIT
// The CardFile through a storage over a folder of its own: ROLODISK.MRT in
// and out, the form following the current card, and add and change finished
// or put back, on a store with room and on a full one.
#include "model/rolodisk/card_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "storage/storage.h"
#include "support/temp_folder.h"

namespace kelm::rolodisk {
namespace {

using Texts = std::vector<std::string>;

// Small enough that a few dozen short cards bring the store under the 300 free bytes it needs
// before it takes another.
constexpr std::size_t kCapacity = 1000;

std::string card(std::string_view name) { return std::string(name) + "\n\n\n\n\n"; }

// Builds the file image expected on disk: each text with its NUL, then the terminator and two more
// zero bytes. With no texts it is just three zeros.
std::string card_file(const Texts& texts) {
    std::string file;
    for (const std::string& t : texts) file += t + '\0';
    return file + std::string(3, '\0');
}

// Already in card order, because loading sorts the cards and a list out of order would not save
// back as it was written.
const Texts kThree = {card("Adams"), card("Baker"), card("Carter")};

// Cards enough to leave fewer than 300 of the 1000 bytes free.
Texts full_store() {
    Texts texts;
    // Each card takes 7 + 5 + 1 = 13 bytes, so 55 of them and the terminator use 716 and leave 284
    // free. Taking one out for a change still leaves only 297, which the change cases on a full
    // store rely on; with 54 cards it would leave 310 and the change would be stored.
    for (int i = 0; i < 55; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "Card%03d", i);
        texts.push_back(card(name));
    }
    return texts;
}

std::string shown_name(const CardFile& cards) {
    std::string name(field_of(cards.form(), 0));
    // On an all-blank field the search gives npos, and npos + 1 wraps to 0, so the whole name is
    // erased.
    return name.erase(name.find_last_not_of(' ') + 1);
}

void type_name(CardFile& cards, std::string_view name) {
    auto& field = cards.form()[0];
    // Blanks go in first so that a shorter name leaves no tail: X over Adams would otherwise read
    // Xdams. Only kFieldWidth bytes are filled, so the NUL behind them stays, and the name must
    // not be longer than that.
    std::fill(field.begin(), field.begin() + kFieldWidth, ' ');
    std::copy(name.begin(), name.end(), field.begin());
}

class CardFileTest : public ::testing::Test {
protected:
    void load(const Texts& texts) {
        folder.write_file("ROLODISK.MRT", card_file(texts));
        cards.load(storage);
    }
    std::string saved() {
        cards.save(storage);
        const std::vector<std::uint8_t> bytes = folder.read_file("ROLODISK.MRT");
        return {bytes.begin(), bytes.end()};
    }

    // Members are built in this order: files needs the folder's path, and storage needs files.
    test::TempFolder folder;
    platform::Files files{folder.path(), {}};
    storage::Storage storage{files};
    CardFile cards{kCapacity};
};

TEST_F(CardFileTest, LoadedFileShowsTheFirstCardAndSavesByteForByte) {
    load(kThree);
    EXPECT_EQ(shown_name(cards), "Adams");
    EXPECT_EQ(saved(), card_file(kThree));
}

TEST_F(CardFileTest, NoFileIsAnEmptyStoreAndABlankForm) {
    // Nothing has written ROLODISK.MRT into the new folder, so this load finds no file.
    cards.load(storage);
    EXPECT_TRUE(cards.store().empty());
    EXPECT_EQ(shown_name(cards), "");
    EXPECT_EQ(saved(), card_file({}));
}

// The Note Pad copies the form, so every move must leave it showing the card.
TEST_F(CardFileTest, EveryMoveLeavesTheFormShowingTheCurrentCard) {
    const struct {
        const char* what;
        void (*move)(CardFile&);
        const char* shown;
    } cases[] = {
        {"next", [](CardFile& c) { c.next(); }, "Baker"},
        {"next past the last", [](CardFile& c) { c.next(); c.next(); c.next(); }, "Carter"},
        {"previous", [](CardFile& c) { c.next(); c.next(); c.previous(); }, "Baker"},
        {"first", [](CardFile& c) { c.next(); c.first(); }, "Adams"},
        {"step past the last", [](CardFile& c) { for (int i = 0; i < 3; ++i) c.step(); }, ""},
        {"search", [](CardFile& c) { c.search('C'); }, "Carter"},
        {"store", [](CardFile& c) { type_name(c, "Brown"); EXPECT_EQ(c.store_form(), CardFile::StoreResult::kStored); }, "Brown"},
    };
    for (const auto& c : cases) {
        // Loading afresh puts the first card back as current, so no case depends on the one before
        // it.
        load(kThree);
        c.move(cards);
        EXPECT_EQ(shown_name(cards), c.shown) << c.what;
        // Ties the form to the store's own current card. After three steps over three cards the
        // store is past the last one, and both sides are empty.
        EXPECT_EQ(shown_name(cards), cards.store().current_text().substr(0, cards.store().current_text().find('\n')))
            << c.what;
    }
}

TEST_F(CardFileTest, DeleteTakesTheCardOutAndTheFormKeepsIt) {
    load(kThree);
    cards.next();
    EXPECT_EQ(cards.delete_card(), card("Baker"));
    EXPECT_EQ(shown_name(cards), "Baker");
    // The card after the deleted one becomes current, while the form still shows Baker.
    EXPECT_EQ(cards.store().current_text(), card("Carter"));
    EXPECT_EQ(saved(), card_file({card("Adams"), card("Carter")}));
}

// However an add or change ends, the card taken out for change is lost only
// when it was blanked on purpose; a put-back tells what it stored.
TEST_F(CardFileTest, AddAndChangeFinishedOrPutBack) {
    enum class End { kFinish, kPutBack };
    using storage::Change;
    using Kind = Change::Kind;
    const Texts full = full_store();
    const struct {
        const char* what;
        Texts file;
        bool change;
        const char* typed;  // nullptr: every field blanked
        End end;
        CardFile::StoreResult result;
        // Because empty stands for an unchanged file, a case that ends with no cards at all cannot
        // be written here.
        Texts saved;  // empty: the file as it was
        std::optional<Change> journalled = std::nullopt;  // by a put-back
    } cases[] = {
        {"changed card", kThree, true, "Odams", End::kFinish, CardFile::StoreResult::kStored,
         {card("Baker"), card("Carter"), card("Odams")}},
        {"changed card put back", kThree, true, "Odams", End::kPutBack, {}, {card("Baker"), card("Carter"), card("Odams")},
         Change{Kind::kCard, card("Adams"), card("Odams")}},
        {"blanked on purpose", kThree, true, nullptr, End::kFinish, CardFile::StoreResult::kBlank,
         {card("Baker"), card("Carter")}},
        {"blanked when put back", kThree, true, nullptr, End::kPutBack, {}, {}},
        {"added card", kThree, false, "zoe", End::kFinish, CardFile::StoreResult::kStored,
         {card("Adams"), card("Baker"), card("Carter"), card("Zoe")}},
        {"added card put back", kThree, false, "zoe", End::kPutBack, {},
         {card("Adams"), card("Baker"), card("Carter"), card("Zoe")}, Change{Kind::kCard, std::nullopt, card("Zoe")}},
        {"blank card added", kThree, false, nullptr, End::kFinish, CardFile::StoreResult::kBlank, {}},
        {"change on a full store", full, true, "X", End::kFinish, CardFile::StoreResult::kFull, {}},
        {"change on a full store put back", full, true, "X", End::kPutBack, {}, {}},
        {"add on a full store", full, false, "X", End::kFinish, CardFile::StoreResult::kFull, {}},
    };
    for (const auto& c : cases) {
        load(c.file);
        // The load left the first card current, so a change takes out Adams, or Card000 on the
        // full store.
        if (c.change) cards.begin_change();
        else cards.begin_add();
        EXPECT_TRUE(cards.editing()) << c.what;
        if (c.typed) type_name(cards, c.typed);
        else clear_card_form(cards.form());
        // Only finishing is checked against result; put-back cases leave it as {} and compare the
        // journalled change instead.
        if (c.end == End::kFinish) EXPECT_EQ(cards.finish_editing(), c.result) << c.what;
        else EXPECT_EQ(cards.put_back(), c.journalled) << c.what;
        EXPECT_FALSE(cards.editing()) << c.what;
        // On the full store this shows that the card taken out went back in when the new text was
        // refused.
        EXPECT_EQ(saved(), card_file(c.saved.empty() ? c.file : c.saved)) << c.what;
    }
}

TEST_F(CardFileTest, PutBackWithNothingUnderWayChangesNothing) {
    load(kThree);
    cards.next();
    type_name(cards, "Typed over");  // the form shown, not an add or change
    EXPECT_EQ(cards.put_back(), std::nullopt);
    EXPECT_EQ(saved(), card_file(kThree));
}

}  // namespace
}  // namespace kelm::rolodisk
