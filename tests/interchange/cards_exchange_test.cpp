// SPDX-License-Identifier: MIT
// Cards out as vCard and CSV, read by independent readers, and back in byte
// for byte; an import twice adds nothing; bad input changes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "cli/run_kelm.h"
#include "interchange/csv.h"
#include "interchange/text.h"
#include "model/rolodisk/card_file.h"
#include "support/temp_folder.h"

namespace kelm::test {
namespace {

namespace fs = std::filesystem;

// Cards with what a format might trip on: names either way round, a number,
// an address, code page 437 letters and glyphs, separators and quotes of
// both formats, full-width and empty fields.
const std::vector<std::string> kCards = {
    "Smith, John\n12 Elm St.\nSpringfield, IL 62701\n(217) 555-0142\njohn@example.com\nBirthday 3/15",
    "Caf\x82 M\x81ller \xAB\n\x01 \"quoted\"; semi\nback\\slash, comma\n\n\n",
    "Zed Zebra\n\n\n\n\nlast line only",
    "ABCDEFGHIJKLMNOPQRSTUVWXY\n1234567890123456789012345\n+44 20 7946 0958\n\n\n",
};

// The bytes are copied into a vector of their own, so the result does not depend on the local
// store. The order of `cards` is not the order the exports show: the tests below expect them
// sorted by text, ABCDEF, Café, Smith, Zed.
std::vector<std::uint8_t> card_file_of(const std::vector<std::string>& cards) {
    rolodisk::CardStore store(rolodisk::kCardFileCapacity);
    for (const std::string& c : cards) store.insert(c);
    const auto image = store.file_image();
    return {image.begin(), image.end()};
}

// The fixed path wins over whatever python3 comes first in PATH; the bare name is looked up by the
// shell only where that path does not exist.
std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Runs a python program on a file; its standard output.
std::string run_python(const std::string& program, const fs::path& file) {
    // The program and the path each stand in single quotes for the shell, so neither may hold a
    // single quote: the python programs below use double quotes throughout. With 2>&1 a traceback
    // lands in the returned text and shows up in the failed comparison.
    const std::string command = python() + " -c '" + program + "' '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    // `c` is an int so that EOF stays distinct from a byte 0xFF, which as a signed char could end
    // the loop too early.
    for (int c; (c = std::fgetc(pipe)) != EOF;) out += static_cast<char>(c);
    ::pclose(pipe);
    // The exit status of the program is not passed on; a script that fails is noticed only because
    // its output differs from what the test expects.
    return out;
}

// Each test gets a new pair of folders: `data` holds the card file made from kCards, `work` takes
// the exports and the input files. Keeping them apart lets a test compare the card file before and
// after without its own files getting in the way.
class CardsExchange : public ::testing::Test {
protected:
    // Both folders are declared at the end of the class, yet they are constructed before this body
    // runs, so the file can be written here.
    CardsExchange() { data.write_file("ROLODISK.MRT", card_file_of(kCards)); }
    // `args` goes to the shell as it is, so a caller quotes its own paths. HOME points to the work
    // folder, which keeps the home folder of whoever runs the tests out of the result.
    KelmRun kelm(const std::string& args, const TempFolder& folder) {
        return run_kelm("-D '" + folder.path().string() + "' " + args, work.path(), "HOME='" + work.path().string() + "'");
    }
    fs::path at(const std::string& name) const { return work.path() / name; }

    TempFolder data, work;
};

// The six lines of a card must survive in X-KELM-LINE1 to 6, while name, phone and mail are also
// picked out into standard properties. The family name is the part before a comma (Smith) or else
// the last word (Zebra, and even ½).
TEST_F(CardsExchange, VCardReadByAnIndependentParser) {
    ASSERT_EQ(kelm("export --vcf '" + at("cards.vcf").string() + "'", data).status, 0);
    const std::string program =
        "import sys, vobject\n"
        "for c in vobject.readComponents(open(sys.argv[1], encoding=\"utf-8\", newline=\"\").read()):\n"
        "    c.validate()\n"
        "    tel = [t.value for t in c.contents.get(\"tel\", [])]\n"
        "    mail = [m.value for m in c.contents.get(\"email\", [])]\n"
        "    lines = [c.contents[\"x-kelm-line%d\" % i][0].value for i in range(1, 7)]\n"
        "    print(repr((c.fn.value, c.n.value.family, tel, mail, lines)))\n";
    const std::string out = run_python(program, at("cards.vcf"));
    // The card bytes 0x82, 0x81, 0xAB and 0x01 come back as é, ü, ½ and ☺. One backslash in a card
    // is doubled by python's repr and doubled again in this C++ literal, hence the four here. The
    // birthday line is plain text and yields no property the program prints.
    EXPECT_EQ(out,
              "('ABCDEFGHIJKLMNOPQRSTUVWXY', 'ABCDEFGHIJKLMNOPQRSTUVWXY', ['+44 20 7946 0958'], [], "
              "['ABCDEFGHIJKLMNOPQRSTUVWXY', '1234567890123456789012345', '+44 20 7946 0958', '', '', ''])\n"
              "('Café Müller ½', '½', [], [], "
              "['Café Müller ½', '☺ \"quoted\"; semi', 'back\\\\slash, comma', '', '', ''])\n"
              "('Smith, John', 'Smith', ['(217) 555-0142'], ['john@example.com'], "
              "['Smith, John', '12 Elm St.', 'Springfield, IL 62701', '(217) 555-0142', 'john@example.com', "
              "'Birthday 3/15'])\n"
              "('Zed Zebra', 'Zebra', [], [], ['Zed Zebra', '', '', '', '', 'last line only'])\n");
}

TEST_F(CardsExchange, CsvReadByPythonsReader) {
    ASSERT_EQ(kelm("export --csv '" + at("cards.csv").string() + "' --cards", data).status, 0);
    const std::string bytes = contents_of(at("cards.csv"));
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
    // The first LF must sit right behind the first CR, so the first row does not end in a bare LF.
    // Only that first line end is compared. The check before it matters, because npos + 1 would
    // wrap to 0.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
    // With newline="" python hands the line ends to the csv module untouched; otherwise it would
    // translate them before the reader sees them.
    const std::string program =
        "import sys, csv\n"
        "for row in csv.reader(open(sys.argv[1], encoding=\"utf-8\", newline=\"\")): print(repr(row))\n";
    EXPECT_EQ(run_python(program, at("cards.csv")),
              "['Line 1', 'Line 2', 'Line 3', 'Line 4', 'Line 5', 'Line 6']\n"
              "['ABCDEFGHIJKLMNOPQRSTUVWXY', '1234567890123456789012345', '+44 20 7946 0958', '', '', '']\n"
              "['Café Müller ½', '☺ \"quoted\"; semi', 'back\\\\slash, comma', '', '', '']\n"
              "['Smith, John', '12 Elm St.', 'Springfield, IL 62701', '(217) 555-0142', 'john@example.com', "
              "'Birthday 3/15']\n"
              "['Zed Zebra', '', '', '', '', 'last line only']\n");
}

// Out and into an empty folder: the same card file byte for byte; a second
// import adds nothing and leaves the file as it was.
TEST_F(CardsExchange, RoundTripIsExactAndASecondImportAddsNothing) {
    for (const std::string format : {"vcf", "csv"}) {
        const fs::path file = at("cards." + format);
        // The csv export is told by --cards what to write; the vcf export runs without that
        // switch.
        ASSERT_EQ(kelm("export --" + format + " '" + file.string() + "'" + (format == "csv" ? " --cards" : ""), data)
                      .status,
                  0);
        // A new folder for each format: with a shared one the csv round would find the four vCard
        // imports and report them as skipped.
        TempFolder fresh;
        const KelmRun first = kelm("import '" + file.string() + "'", fresh);
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.out, "added 4, skipped 0, cut 0\n") << format;
        // The whole file is compared, so the order of the cards and their empty lines have to
        // survive as well as the text.
        EXPECT_EQ(fresh.read_file("ROLODISK.MRT"), data.read_file("ROLODISK.MRT")) << format;
        const KelmRun second = kelm("import '" + file.string() + "'", fresh);
        EXPECT_EQ(second.out, "added 0, skipped 4, cut 0\n") << format;
        EXPECT_EQ(fresh.read_file("ROLODISK.MRT"), data.read_file("ROLODISK.MRT")) << format;
    }
}

TEST_F(CardsExchange, ForeignCardsAreCutReplacedAndCounted) {
    // One card with three things to cope with. The company has 30 characters and is cut to 25,
    // "Analytical Engine Company". The phone is folded: of the two spaces that start the next line
    // one belongs to the folding and one to the number, giving "+44 1234 567890". The three bytes
    // E4 B8 AD are one character that code page 437 lacks, so a single "?" is counted.
    std::ofstream(at("other.vcf"), std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lovelace;Ada;;;\r\nFN:Ada Lovelace\r\nORG:Analytical Engine Company Ltd.\r\n"
           "TEL;TYPE=cell:+44 1234\r\n  567890\r\nEMAIL:ada@example.org\r\nNOTE:\xE4\xB8\xAD\\nsecond\r\nEND:VCARD\r\n";
    TempFolder fresh;
    const KelmRun r = kelm("import '" + at("other.vcf").string() + "' --dry-run", fresh);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "dry run, nothing written: added 1, skipped 0, cut 1; 1 characters replaced by \"?\"\n");
    // The dry run gives the counts of a real one but must not even create the card file.
    EXPECT_FALSE(fresh.has_file("ROLODISK.MRT"));
    ASSERT_EQ(kelm("import '" + at("other.vcf").string() + "'", fresh).status, 0);
    rolodisk::CardStore store(rolodisk::kCardFileCapacity);
    const std::vector<std::uint8_t> bytes = fresh.read_file("ROLODISK.MRT");
    // The file's bytes go into the store's own block first, and adopt_loaded then takes them over;
    // texts() is asked only after both steps.
    std::copy(bytes.begin(), bytes.end(), store.block_for_loading().begin());
    store.adopt_loaded();
    // Name, company, phone and mail fill four lines, and the note's escaped \n splits it over the
    // last two, so the card has exactly six.
    EXPECT_EQ(store.texts(), std::vector<std::string>{"Ada Lovelace\nAnalytical Engine Company\n+44 1234 567890\n"
                                                      "ada@example.org\n?\nsecond"});

    // What is not kept is named as kelm's, after the file it is in.
    std::ofstream(at("contacts.csv"), std::ios::binary) << "Name,Birthday,Nickname,Shoe Size,Phone\r\n"
                                                           "Bo,1980-01-01,Bobby,44,555-0111\r\n";
    // Ada is already in `fresh` from the import above. She is reported as cut and then as present,
    // so the comparison is made with the cut text; with the uncut one she would be added again.
    const KelmRun csv = kelm("import '" + at("other.vcf").string() + "' '" + at("contacts.csv").string() + "' --dry-run", fresh);
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.err, "kelm: " + at("other.vcf").string() + ": card 1: cut to six lines of 25 characters\n"
                       "kelm: " + at("other.vcf").string() + ": card 1: skipped, already present\n"
                       "kelm: " + at("contacts.csv").string() + ": columns not kept: Birthday, Nickname, Shoe Size\n");
}

// Whatever is wrong with the input, the run says so, fails, and every file stays.
TEST_F(CardsExchange, BadInputChangesNoFile) {
    std::string random(4000, '\0');
    // The bytes are fixed, not random, so a failure repeats: i = 0 gives 13, i = 1 gives 7932 %
    // 251 = 151. As 251 is prime, every value from 0 to 250 turns up within the 4000 bytes, zero
    // bytes included.
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::string thousands;
    // Each row differs from the others, so none can be skipped as a duplicate, and five commas
    // make the six columns of a card.
    for (int i = 0; i < 3000; ++i) thousands += "Card " + std::to_string(i) + ",,,,,\r\n";
    // Each input comes with a piece of the message it must cause, so a run that fails for some
    // other reason does not pass.
    const std::pair<std::string, std::string> cases[] = {
        {random, "binary"},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut off", "ends inside"},
        {"BEGIN:VCARD\r\nBEGIN:VCARD\r\nEND:VCARD\r\n", "inside another"},
        {"a,b,c,d,e,f\r\n\"never closed,b,c,d,e,f\r\n", "quoted field"},
        {"a,b,c\r\n", "columns"},
        {"", "no cards"},
        {std::string(17u << 20, 'x'), "larger"},
        {thousands, "full"},
    };
    const std::vector<std::uint8_t> before = data.read_file("ROLODISK.MRT");
    for (const auto& [input, message] : cases) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when kelm reads it. The name has no extension; vCard and CSV have to be told
        // apart by content.
        std::ofstream(at("bad"), std::ios::binary | std::ios::trunc) << input;
        const KelmRun r = kelm("import '" + at("bad").string() + "'", data);
        EXPECT_NE(r.status, 0) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err.substr(0, 300);
        // All cases share one folder and one `before`, so damage done by one case would show in
        // the later ones too.
        EXPECT_EQ(data.read_file("ROLODISK.MRT"), before) << message;
    }
    // Refused before a folder is made for it.
    const KelmRun r = run_kelm("-D missing import bad", work.path(), "HOME='" + work.path().string() + "'");
    EXPECT_NE(r.status, 0);
    // The relative folder name would be created in the work folder, where the program runs. The
    // input is still the last case, the 3000 cards.
    EXPECT_FALSE(fs::exists(at("missing")));
}

// Contact lists as address-book programs and web mail write them: each
// layout's columns land in the six lines by their headings, and the heading
// row is never a card.
TEST(ContactCsv, CommonLayoutsAreMappedByTheirHeadings) {
    struct Case {
        std::string what, csv;
        std::vector<std::string> cards;
        std::string not_kept;  // the columns the note names
    };
    // Things to note in the rows: " ::: " separates two values of one field, and both addresses
    // get a line; a line break inside a quoted address becomes a space; empty parts of an address
    // leave no double space. Nickname is listed as not kept although its field is empty, so the
    // note goes by headings, not by values. The last case has no heading row, and its first row
    // must be read as a card.
    const Case cases[] = {
        {"a desktop mail client's layout",
         "First Name,Middle Name,Last Name,Title,Company,Business Street,Business City,Business State,"
         "Business Postal Code,Home Phone,Mobile Phone,E-mail Address,E-mail Display Name,Notes\r\n"
         "Ada,,Lovelace,,Engines Ltd,1 Loom St,London,,N1 9GU,+44 20 7946 0000,,ada@example.org,Ada (Work),Met 1843\r\n",
         {"Ada Lovelace\nEngines Ltd\n1 Loom St London N1 9GU\n+44 20 7946 0000\nada@example.org\nMet 1843"},
         "E-mail Display Name"},
        {"a web mail's layout with numbered values and types",
         "Name,Given Name,Family Name,Group Membership,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,"
         "Phone 1 - Value,Address 1 - Type,Address 1 - Formatted,Address 1 - Street,Organization 1 - Name\r\n"
         "Grace Hopper,Grace,Hopper,* myContacts,* Work,grace@example.net ::: g@example.com,Mobile,555-0100,Home,"
         "\"12 Navy Way\nArlington\",12 Navy Way,\r\n",
         {"Grace Hopper\n12 Navy Way Arlington\n555-0100\ngrace@example.net\ng@example.com\n"},
         "Group Membership, E-mail 1 - Type, Phone 1 - Type, Address 1 - Type"},
        {"a mail client's address book",
         "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Work Phone,Home Phone,"
         "Home Address,Home City,Home ZipCode,Organization,Notes\r\n"
         ",,Linus T,,linus@example.org,,,555-0199,,,,Kernel Org,\r\n",
         {"Linus T\nKernel Org\n555-0199\nlinus@example.org\n\n"},
         "Nickname"},
        {"six columns with a heading that is not Kelm's",
         "Name,Street,City,Phone,Email,Note\r\nBo Other,2 Elm St,Springfield,555-0111,bo@example.org,\r\n",
         {"Bo Other\n2 Elm St Springfield\n555-0111\nbo@example.org\n\n"},
         ""},
        {"Kelm's own six lines without a heading", "Zed Zebra,,,,,last line only\r\n",
         {"Zed Zebra\n\n\n\n\nlast line only"},
         ""},
    };
    for (const Case& c : cases) {
        interchange::ImportReport report;
        const auto cards = interchange::read_card_rows(c.csv, report);
        // ASSERT, because the loop below indexes the expected cards by the number of cards read.
        ASSERT_EQ(cards.size(), c.cards.size()) << c.what;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const std::string& expected = c.cards[i];
            // Trailing blanks and line breaks are dropped on both sides, so the number of empty
            // lines at the end does not matter. Empty lines in the middle still count, which keeps
            // each value tied to its line. For an all-blank text npos + 1 is 0 and the result is
            // empty.
            EXPECT_EQ(cards[i].substr(0, cards[i].find_last_not_of(" \n") + 1),
                      expected.substr(0, expected.find_last_not_of(" \n") + 1))
                << c.what;
        }
        EXPECT_EQ(report.notes,
                  c.not_kept.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{"columns not kept: " + c.not_kept})
            << c.what;
    }
    interchange::ImportReport report;
    try {
        // Three columns fit neither a known heading nor the six plain lines of a card, so reading
        // must throw, and the message must quote the headings it could not place.
        interchange::read_card_rows("Col A,Col B,Col C\r\nx,y,z\r\n", report);
        ADD_FAILURE() << "an unknown heading was read";
    } catch (const interchange::ImportFailed& e) {
        EXPECT_NE(std::string(e.what()).find("\"Col A\", \"Col B\", \"Col C\""), std::string::npos) << e.what();
    }
}

// One file per card named by a UID that the same card always gets; the file
// of a card deleted since goes at the next export.
TEST_F(CardsExchange, VdirHoldsOneFilePerCardUnderAStableName) {
    // The names come back in a std::set, which gives the sorted ranges std::includes needs below.
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(at("sync") / "contacts")) found.insert(entry.path().filename());
        return found;
    };
    ASSERT_EQ(kelm("export --vdir '" + at("sync").string() + "'", data).status, 0);
    const std::set<std::string> first = names();
    EXPECT_EQ(first.size(), kCards.size());
    EXPECT_TRUE(fs::is_directory(at("sync") / "calendar"));
    // The card file is rewritten without kCards[1]. Three names must remain and all of them must
    // be among the first four, so the remaining cards kept their names and the deleted card's file
    // is gone.
    data.write_file("ROLODISK.MRT", card_file_of({kCards[0], kCards[2], kCards[3]}));
    ASSERT_EQ(kelm("export --vdir '" + at("sync").string() + "'", data).status, 0);
    const std::set<std::string> second = names();
    EXPECT_EQ(second.size(), 3u);
    EXPECT_TRUE(std::includes(first.begin(), first.end(), second.begin(), second.end()));
    // This takes the greatest file name, whichever card that turns out to be: the check is only
    // that the name without its extension equals the UID inside the file.
    const std::string smith = contents_of(at("sync") / "contacts" / *second.rbegin());
    EXPECT_NE(smith.find("UID:" + fs::path(*second.rbegin()).stem().string() + "\r\n"), std::string::npos) << smith;
}

}  // namespace
}  // namespace kelm::test
