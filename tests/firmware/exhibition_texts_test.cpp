// The exhibition as the image holds and shows it: the texts and titles of the content folder
// it was built from, whatever a museum has made of it; and, once, whether that folder is still
// the exhibition the kiosk ships with, whose texts and titles are recorded here.
#include "harness/board_fixture.hpp"
#include "harness/kiosk_fixture.hpp"

#include "diagnostics.hpp"
#include "exhibition.hpp"

#include <cstring>

using namespace boardtest;

namespace {

// Size in bytes of each text array read from the image. A text and the zeros after it must fill it
// exactly.
constexpr std::uint32_t kTextArray = 2000;  // TXT_MAXLEN

// One recorded text, in Latin-1 bytes. `name` is the key the content folder's narration is looked
// up by, and `length` is a second record of the size that guards `text` against a slip in its
// escapes.
struct Narration {
    const char* name;
    std::size_t length;
    const char* text;
};

// Compared byte for byte, so tabs, leading spaces and spelling all count. Some literals are split
// straight after an escape because a hex escape takes in every hex digit that follows: unsplit,
// the "e" of "eich" would be read as part of \xFC.
const Narration kNarrations[] = {
    {"texto_presentacion", 65,
     "Bienvenido, selecciona tu idioma. \t\tWelcom, select yur leng\xFC"
     "eich."},
    {"pikachu_es", 108,
     "En este bonito cuadro, pintado hace dos a\xF1os vemos a toda\t\tla familia y evoluciones de este "
     "popular pok\xE9mon."},
    {"pikachu_en", 102,
     " In dis biutiful pichur , peint chu yiars agou wi viu all family and evolusion of dis popular Pokemon."},
    {"arbol_es", 96,
     "Aqu\xED tenemos una de las joyas de este museo.\t\t Sin muchos comentarios, s\xF3lo miren y disfrutenlo."},
    {"arbol_en", 88, " Jer is uan of de iewels of the miuseum. Wizaut miuch comment , iast watch and enyoy it."},
    {"harry_es", 118,
     "Aqu\xED vemos a Harry el sucio, con Clint Eastwood\t\t, una famosa pel\xED"
     "cula de los setenta que "
     "marc\xF3 un antes y un despu\xE9s."},
    {"harry_en", 103,
     " Jer wi si Dirti Jarri, bai Clint Istwud\t\t, a feimus film of de seventis dat meid a bifor and an after."},
    {"mapa_es", 181,
     "La divisi\xF3n en provincias de Espa\xF1"
     "a se hizo hace un porr\xF3n de a\xF1os por \t\tun se\xF1or "
     "que se tap\xF3 los ojos y pas\xF3 el l\xE1piz por donde cay\xF3. Es por su culpa que en \t\tMadrid no "
     "haya playa."},
    {"mapa_en", 163,
     "De division intu provins of Spein bicame a yug of yiars agou bay a man ju covered jis ays and passed de "
     "pen wer it stopped. It is deir folt dat Madrid jas no bich."},
    {"padrino_es", 102,
     "En este cuadro vemos el cartel de esa pel\xED"
     "cula que bati\xF3 todos\t\t los records de taquilla en su "
     "estreno"},
    {"padrino_en", 85, "In dis pichur wi si de poster of de film dat brouk ol box ofis records in its opening"},
};

// The console has a title of its own, which can differ from the Spanish one by as little as a
// capital, as for mapa and padrino. `picture` only labels the messages.
struct ShippedTitles {
    const char* picture;
    const char* es;
    const char* en;
    const char* console;
};
// Rows are matched to the folder's pictures by position, not by name, so their order matters.
const ShippedTitles kTitles[] = {
    {"pikachu", "El Pikachu", "The Pikachu", "El Pikachu"},
    {"arbol", "Arbol bonito", "Pretty three", "Arbol bonito"},
    {"harry", "Harry tiene una pistola", "Harry have got a gun", "Harry tiene una pistola"},
    {"mapa", "Provincias Espa\xF1olas", "Spanish provinces", "Provincias espa\xF1olas"},
    {"padrino", "El padrino", "The Godfather", "El Padrino"},
};

exhibition::Exhibition the_content() { return exhibition::load_exhibition(KIOSK_CONTENT_DIR); }

// A text as a message shows it: UTF-8, a tab as \t (the shipped texts carry some).
std::string shown(const std::string& latin1) {
    std::string text;
    // Going byte by byte is sound in UTF-8, since a tab's value never occurs inside a longer
    // character.
    for (char c : exhibition::to_utf8(latin1)) text += c == '\t' ? std::string("\\t") : std::string(1, c);
    return "\"" + text + "\"";
}

// Where two texts part: each from a few characters before the first that differs to a few after
// the last, the rest left out as "...", so that a word changed in a long text stands out.
std::string difference(const std::string& shipped, const std::string& now) {
    constexpr std::size_t kContext = 12;
    // `head` counts the equal bytes at the start, `tail` those at the end.
    std::size_t head = 0, tail = 0;
    while (head < shipped.size() && head < now.size() && shipped[head] == now[head]) ++head;
    // The tail may not reach into the head. For "aa" against "aaa" the head is 2 and nothing is
    // left of the shorter text, so the tail stays 0; without this bound the two would overlap and
    // the lengths below would wrap round.
    while (tail < shipped.size() - head && tail < now.size() - head &&
           shipped[shipped.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    // With a head of 20, the first 8 bytes are left out and 12 stay as context; a head of 12 or
    // less is shown whole. The same goes for the tail.
    const std::size_t from = head > kContext ? head - kContext : 0, cut = tail > kContext ? tail - kContext : 0;
    const auto part = [&](const std::string& text) {
        // The cut is made on Latin-1, one byte a character, and only then turned into UTF-8, so it
        // cannot split a character.
        return (from ? "..." : "") + shown(text.substr(from, text.size() - from - cut)) + (cut ? "..." : "");
    };
    return "shipped " + part(shipped) + ", now " + part(now);
}

// The one check of the shipped exhibition: a museum that has changed it sees this test alone
// fail, saying that it changed and how.
TEST(ShippedExhibition, IsTheOneTheKioskShipsWith) {
    const exhibition::Exhibition content = the_content();
    std::string differences;
    // Differences are gathered rather than failed one at a time, so that a single failure lists
    // them all.
    const auto compare = [&](const std::string& what, const std::string& shipped, const std::string& now) {
        if (shipped != now) differences += "\n  " + what + ": " + difference(shipped, now);
    };
    for (const Narration& n : kNarrations) {
        // A mistyped record stops the test here, before it can be reported as a change in the
        // folder.
        ASSERT_EQ(std::strlen(n.text), n.length) << "the record itself";
        const exhibition::Narration* narration = content.narration(n.name);
        if (!narration) differences += "\n  the text " + std::string(n.name) + ": none";
        else compare(narration->text.file.filename().string() + " (" + n.name + ")", n.text, narration->text.bytes);
    }
    for (std::size_t k = 0; k < std::size(kTitles); ++k) {
        const exhibition::Picture& picture = content.pictures[k];
        const std::string where = "[" + std::string(kTitles[k].picture) + "] ";
        compare(where + "title_es", kTitles[k].es, picture.title_es.bytes);
        compare(where + "title_en", kTitles[k].en, picture.title_en.bytes);
        compare(where + "console_title", kTitles[k].console, picture.console_title.bytes);
        // A picture with a source file counts as a difference by itself; what the file holds is
        // not compared.
        if (picture.source)
            differences += "\n  " + where + "picture: " + picture.source->filename().string() +
                           ", where the kiosk ships with its own drawing";
    }
    if (!differences.empty())
        ADD_FAILURE() << KIOSK_CONTENT_DIR
            " is no longer the exhibition the kiosk ships with. After an edit of the "
            "exhibition that is expected, and this test alone says so: the other tests check the kiosk "
            "against the folder as it is. What differs from the shipped exhibition:"
                      << differences;
    // Warnings are checked only when nothing differs, as a changed exhibition may bring its own
    // and has already been reported.
    if (differences.empty()) {
        std::string warnings;
        for (const exhibition::Diagnostic& d : content.all_diagnostics()) warnings += "\n  " + exhibition::format(d);
        EXPECT_EQ(warnings, "") << "the shipped exhibition builds without a warning";
    }
}

// What these tests expect comes from the folder, not from the records above, so a changed
// exhibition can pass them.
class ContentExhibition : public KioskFixture {};

TEST_F(ContentExhibition, TheImageHoldsTheContentFoldersTexts) {
    start(false);
    const exhibition::Exhibition content = the_content();
    for (const exhibition::Narration* n : content.narrations()) {
        SCOPED_TRACE(n->name);
        const std::string& text = n->text.bytes;
        // The narration's name is also the symbol of its array in the image.
        const auto* array = reinterpret_cast<const char*>(board->cpu.host_pointer(symbol(n->name), kTextArray));
        EXPECT_EQ(std::string(array, text.size()), text);
        std::uint32_t nonzero = 0;
        // Starts at the byte just after the text: for one of 65 bytes, 65 to 1999 are checked, the
        // terminator first.
        for (std::uint32_t k = static_cast<std::uint32_t>(text.size()); k < kTextArray; ++k) nonzero += array[k] != 0;
        EXPECT_EQ(nonzero, 0u) << "the array is zero after its text";
    }
}

TEST_F(ContentExhibition, TheMenusListTheContentFoldersTitles) {
    const exhibition::Exhibition content = the_content();
    for (const bool spanish : {true, false}) {
        // Each language starts from a fresh boot, so the second pass does not depend on the menu
        // the first one left.
        boot_to_language_menu();
        press(spanish ? 0x0 : 0x4);
        // Gives the firmware time to take the key and draw the menu before the screen is read.
        run_for(300 * emu::kTicksPerMs);
        for (int k = 0; k < 5; ++k) {
            const exhibition::Picture& picture = content.pictures[static_cast<std::size_t>(k)];
            // For the first shipped picture this is "1 - El Pikachu ", 15 characters. The closing
            // space makes the comparison cover one cell more, so a longer title on the screen
            // fails too.
            const std::string title = std::to_string(k + 1) + " - " +
                                      (spanish ? picture.title_es.bytes : picture.title_en.bytes) +
                                      " ";  // and nothing after it
            // One line every 16 pixels, from 48 for the first title to 112 for the fifth.
            EXPECT_EQ(text_at(20, 48 + 16 * k, static_cast<int>(title.size())), title);
        }
    }
}

}  // namespace
