// SPDX-License-Identifier: MIT
// The card store: the card order, moving and searching, inserting and taking
// out, the file image, the form's card text, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model/rolodisk/card_form.h"
#include "model/rolodisk/card_store.h"

namespace kelm::rolodisk {
namespace {

// A card text with the name and five empty further fields.
std::string card(std::string_view name) { return std::string(name) + "\n\n\n\n\n"; }

std::string name_of(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

CardStore store_of(std::initializer_list<std::string_view> names, std::size_t capacity = 2000) {
    CardStore store(capacity);
    for (std::string_view n : names) EXPECT_TRUE(store.insert(card(n)));
    store.first();
    return store;
}

// Loads raw file bytes into a store of the given size, as start-up does.
CardStore loaded(std::string_view bytes, std::size_t capacity = 2000) {
    CardStore store(capacity);
    std::span<std::uint8_t> block = store.block_for_loading();
    std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
    store.adopt_loaded();
    return store;
}

// What every store must hold after loading, whatever the file was.
void expect_sound(const CardStore& store) {
    const auto image = store.file_image();
    ASSERT_LE(image.size(), store.capacity());
    ASSERT_EQ(image[store.used_length() - 1], 0);
    std::size_t length = 1;
    const std::vector<std::string> texts = store.texts();
    for (const std::string& t : texts) {
        length += t.size() + 1;
        EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 5) << t;
        std::size_t start = 0;
        for (int f = 0; f < kFieldCount; ++f) {
            const std::size_t end = std::min(t.find('\n', start), t.size());
            EXPECT_LE(end - start, 25u) << t;
            start = end + 1;
        }
    }
    EXPECT_EQ(length, store.used_length());
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(),
                               [](const auto& a, const auto& b) { return compare_card_texts(a, b) < 0; }));
}

TEST(CardOrder, ComparesBytesAsSignedWithTheEndAsZero) {
    struct Case {
        std::string a, b;
        int sign;
    };
    const Case cases[] = {
        {card("Adams"), card("Baker"), -1},
        {card("Baker"), card("Baker"), 0},
        {card("Ab"), card("Abc"), -1},              // the shorter name's line feed is less than a letter
        {"Ab", "Abc", -1},                          // the end counts as 0
        {card("\x85ric"), card("Adams"), -1},      // 128..255 are negative
        {"Ab\x85", "Ab", -1},                       // ... and sort before the end of a shorter text
        {card("\x7f"), card("\x80"), 1},
        {card(""), card(" "), -1},                  // an empty name begins with its line feed
        {card(""), card("Adams"), -1},
        {"Smith\n1 Main\n\n\n\n", "Smith\n\n\n\n\n", 1},  // equal names: the further fields decide
    };
    for (const Case& c : cases) {
        const int r = compare_card_texts(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ((compare_card_texts(c.b, c.a) > 0) - (compare_card_texts(c.b, c.a) < 0), -c.sign);
    }
}

TEST(CardOrder, InsertKeepsTheStoreInOrder) {
    CardStore store = store_of({"Smith", "adams?", "", "\x90" "ber", "Baker", "1st", " lead"});
    std::vector<std::string> names;
    for (const auto& t : store.texts()) names.push_back(name_of(t));
    EXPECT_EQ(names, (std::vector<std::string>{"\x90" "ber", "", " lead", "1st", "Baker", "Smith", "adams?"}));
}

TEST(CardOrder, AnEqualCardGoesInFront) {
    CardStore store = store_of({"Adams", "Baker", "Carter"});
    ASSERT_TRUE(store.insert(card("Baker")));
    const std::size_t later = store.current();
    store.first();
    store.next();
    EXPECT_EQ(store.current(), later);
    EXPECT_EQ(store.texts().size(), 4u);
}

TEST(CardStore, MovesBetweenCards) {
    CardStore store = store_of({"Adams", "Baker", "Carter"});
    store.previous();  // on the first card
    EXPECT_EQ(name_of(store.current_text()), "Adams");
    store.next();
    store.next();
    store.next();  // on the last card
    EXPECT_EQ(name_of(store.current_text()), "Carter");
    store.previous();
    EXPECT_EQ(name_of(store.current_text()), "Baker");

    // Taking out the last card leaves the current card on the terminator.
    store.next();
    EXPECT_EQ(name_of(store.remove_current()), "Carter");
    EXPECT_TRUE(store.at_terminator());
    store.next();
    EXPECT_TRUE(store.at_terminator());
    store.previous();
    EXPECT_EQ(name_of(store.current_text()), "Baker");
    EXPECT_EQ(store.used_length(), card("Adams").size() + card("Baker").size() + 3);
}

TEST(CardStore, AnEmptyStoreStaysOnItsTerminator) {
    CardStore store(2000);
    for (auto step : {&CardStore::next, &CardStore::previous}) {
        (store.*step)();
        EXPECT_TRUE(store.at_terminator());
    }
    store.search('a', ' ');
    store.search('A', ' ');
    EXPECT_TRUE(store.at_terminator());
    EXPECT_EQ(store.remove_current(), "");
    const auto image = store.file_image();
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.end()), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(CardSearch, FindsByFirstAndSecondLetter) {
    struct Case {
        std::initializer_list<std::string_view> names;
        std::string shown;
        int key;
        std::string expected;
    };
    const std::initializer_list<std::string_view> abbc = {"Adams", "Baker", "Brown", "Carter"};
    const Case cases[] = {
        {abbc, "Baker", 'r', "Brown"},
        {abbc, "Baker", 'z', "Carter"},
        {abbc, "Baker", 'B', "Baker"},
        {abbc, "Baker", 'Z', "Baker"},   // no card is not less than Z: no move
        {abbc, "Carter", 'A', "Adams"},
        {abbc, "Carter", 'b', "Carter"},  // no C name has a second letter of b or more before Carter
        {abbc, "Brown", 'a', "Baker"},
        {abbc, "Adams", 'e', "Baker"},    // after the A names: the first card after them
        {{"Adams", "Baker", "Brown"}, "Baker", 'z', "Brown"},  // the B names end the store: the last of them
        {{"B", "Bo", "Carter"}, "Bo", 'a', "Bo"},   // a one-letter name's line feed is less than a
        {{"", "Adams", "Baker"}, "", 'z', "Adams"},  // an empty shown name searches from the blank
        {abbc, "Baker", '1', "Baker"},   // not a letter
    };
    for (const Case& c : cases) {
        CardStore store = store_of(c.names);
        while (name_of(store.current_text()) != c.shown) store.next();
        const std::uint8_t first = c.shown.empty() ? ' ' : static_cast<std::uint8_t>(c.shown[0]);
        store.search(c.key, first);
        EXPECT_EQ(name_of(store.current_text()), c.expected) << c.shown << " + " << static_cast<char>(c.key);
    }
}

TEST(CardStore, FileImageIsTheUsedLengthAndTwoBytes) {
    CardStore store = store_of({"Smith"});
    const auto image = store.file_image();
    const std::string expected = card("Smith") + std::string(4, '\0');  // its NUL, the terminator, two more
    EXPECT_EQ(std::string(image.begin(), image.end()), expected);
}

TEST(CardStore, RefusesOnceFewerThan300BytesAreFree) {
    // 1000 bytes: cards of 11 bytes fill to a used length of 1 + 11 k.
    CardStore store(1000);
    int stored = 0;
    while (store.has_room_for_a_card()) {
        ASSERT_TRUE(store.insert(card("Name" + std::to_string(stored % 10))));
        ++stored;
    }
    EXPECT_GT(store.used_length(), 700u);
    EXPECT_LE(store.used_length() - 11, 700u);
    EXPECT_FALSE(CardStore(299).has_room_for_a_card());
    EXPECT_TRUE(CardStore(301).has_room_for_a_card());
}

TEST(CardForm, StoresTheTrimmedFieldsWithTheNameCapitalised) {
    struct Case {
        std::vector<std::string> fields;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {{"smith", "1 Main St"}, "Smith\n1 Main St\n\n\n\n"},
        {{" smith"}, " smith\n\n\n\n\n"},
        {{"9 lives"}, "9 lives\n\n\n\n\n"},
        {{"", "", "", "only three"}, "\n\n\nonly three\n\n"},
        {{"ab  \ncd", "x"}, "Ab  \nx\n\n\n\n"},   // a typed line feed ends the field
        {{"\xe9t\xe9"}, "\xe9t\xe9\n\n\n\n\n"},
        {{"", "   ", "", "", "", "  "}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        CardForm form;
        clear_card_form(form);
        for (std::size_t f = 0; f < c.fields.size(); ++f) std::copy(c.fields[f].begin(), c.fields[f].end(), form[f].begin());
        EXPECT_EQ(card_text_of(form), c.text) << c.fields.front();
    }
}

TEST(CardForm, LoadsFieldsCutAndBlankFilled) {
    CardForm form;
    fill_card_form(form, "Smith\n1 Main St\n\n\n\nlast");
    EXPECT_EQ(field_of(form, 0), "Smith                    ");
    EXPECT_EQ(field_of(form, 1), "1 Main St                ");
    EXPECT_EQ(field_of(form, 5), "last                     ");
    for (const auto& f : form) EXPECT_EQ(f[25], '\0');
    fill_card_form(form, "");
    for (int f = 0; f < kFieldCount; ++f) EXPECT_EQ(field_of(form, f), std::string(25, ' '));
}

TEST(CardFile, LoadsASoundFileUnchanged) {
    const std::string file = card("Adams") + '\0' + "Baker\n12 High St\n\n\n555-1234\n" + '\0' + '\0' + std::string(2, '\0');
    CardStore store(2000);
    std::span<std::uint8_t> block = store.block_for_loading();
    std::copy(file.begin(), file.end(), block.begin());
    EXPECT_FALSE(store.adopt_loaded());
    const auto image = store.file_image();
    EXPECT_EQ(std::string(image.begin(), image.end()), file);
    EXPECT_EQ(store.current(), 0u);
}

TEST(CardFile, CutsDamagedCards) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> texts;
    };
    const std::string long_field(40, 'x');
    const Case cases[] = {
        {"field over 25", "Long\n" + long_field + "\n\n\n\n" + std::string(2, '\0'),
         {"Long\n" + std::string(25, 'x') + "\n\n\n\n"}},
        {"too few line feeds", std::string("Smith\n1 Main St") + '\0' + '\0', {"Smith\n1 Main St\n\n\n\n"}},
        {"too many line feeds", std::string("A\n1\n2\n3\n4\n5\n6\n7") + '\0' + '\0', {"A\n1\n2\n3\n4\n5"}},
        {"out of order", card("Carter") + '\0' + card("Adams") + '\0' + '\0', {card("Adams"), card("Carter")}},
        {"empty cards dropped", std::string("\n\n\n\n\n") + '\0' + card("Baker") + '\0' + '\0', {card("Baker")}},
        {"no terminator", card("Baker") + '\0' + std::string(3000, 'q'), {card("Baker")}},
    };
    for (const Case& c : cases) {
        const CardStore store = loaded(c.file);
        EXPECT_EQ(store.texts(), c.texts) << c.what;
        expect_sound(store);
    }
}

TEST(CardFile, AFileLongerThanTheStoreIsCutAtAWholeCard) {
    std::string file;
    for (int i = 0; i < 100; ++i) file += card("Name" + std::to_string(100 + i)) + '\0';
    file += '\0';
    const CardStore store = loaded(file, 500);  // 13-byte cards: 38 fit with the tail
    expect_sound(store);
    EXPECT_EQ(store.texts().size(), 38u);
    EXPECT_EQ(name_of(store.texts().back()), "Name137");
}

TEST(CardFile, GarbageLoadsAsASoundStore) {
    std::mt19937 random(5);
    for (int round = 0; round < 50; ++round) {
        std::string file(300 + random() % 1500, '\0');
        const int zero_every = 2 + static_cast<int>(random() % 300);
        for (char& c : file) c = static_cast<char>(random() % zero_every == 0 ? 0 : random() % 256);
        SCOPED_TRACE(round);
        expect_sound(loaded(file, 1000));
    }
}

}  // namespace
}  // namespace kelm::rolodisk
