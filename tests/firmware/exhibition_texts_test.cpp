// The exhibition the kiosk ships with, as its image holds and shows it: the default content
// folder must give exactly the kiosk's own texts and titles, the figures written here being
// the record of what they are.
#include "harness/board_fixture.hpp"
#include "harness/kiosk_fixture.hpp"

#include <cstring>

using namespace boardtest;

namespace {

constexpr std::uint32_t kTextArray = 2000;  // TXT_MAXLEN

struct Narration {
    const char* name;
    std::size_t length;
    const char* text;
};

const Narration kNarrations[] = {
    {"texto_presentacion", 65, "Bienvenido, selecciona tu idioma. \t\tWelcom, select yur leng\xFC" "eich."},
    {"pikachu_es", 108,
     "En este bonito cuadro, pintado hace dos a\xF1os vemos a toda\t\tla familia y evoluciones de este "
     "popular pok\xE9mon."},
    {"pikachu_en", 102,
     " In dis biutiful pichur , peint chu yiars agou wi viu all family and evolusion of dis popular Pokemon."},
    {"arbol_es", 96,
     "Aqu\xED tenemos una de las joyas de este museo.\t\t Sin muchos comentarios, s\xF3lo miren y disfrutenlo."},
    {"arbol_en", 88, " Jer is uan of de iewels of the miuseum. Wizaut miuch comment , iast watch and enyoy it."},
    {"harry_es", 118,
     "Aqu\xED vemos a Harry el sucio, con Clint Eastwood\t\t, una famosa pel\xED" "cula de los setenta que "
     "marc\xF3 un antes y un despu\xE9s."},
    {"harry_en", 103,
     " Jer wi si Dirti Jarri, bai Clint Istwud\t\t, a feimus film of de seventis dat meid a bifor and an after."},
    {"mapa_es", 181,
     "La divisi\xF3n en provincias de Espa\xF1" "a se hizo hace un porr\xF3n de a\xF1os por \t\tun se\xF1or "
     "que se tap\xF3 los ojos y pas\xF3 el l\xE1piz por donde cay\xF3. Es por su culpa que en \t\tMadrid no "
     "haya playa."},
    {"mapa_en", 163,
     "De division intu provins of Spein bicame a yug of yiars agou bay a man ju covered jis ays and passed de "
     "pen wer it stopped. It is deir folt dat Madrid jas no bich."},
    {"padrino_es", 102,
     "En este cuadro vemos el cartel de esa pel\xED" "cula que bati\xF3 todos\t\t los records de taquilla en su "
     "estreno"},
    {"padrino_en", 85, "In dis pichur wi si de poster of de film dat brouk ol box ofis records in its opening"},
};

class DefaultExhibition : public KioskFixture {};

TEST_F(DefaultExhibition, TheImageHoldsTheKiosksOwnTexts) {
    start(false);
    for (const Narration& n : kNarrations) {
        SCOPED_TRACE(n.name);
        ASSERT_EQ(std::strlen(n.text), n.length) << "the record itself";
        const auto* array = reinterpret_cast<const char*>(board->cpu.host_pointer(symbol(n.name), kTextArray));
        EXPECT_EQ(std::string(array, n.length), n.text);
        std::uint32_t nonzero = 0;
        for (std::uint32_t k = n.length; k < kTextArray; ++k) nonzero += array[k] != 0;
        EXPECT_EQ(nonzero, 0u) << "the array is zero after its text";
    }
}

TEST_F(DefaultExhibition, TheMenusListTheKiosksOwnTitles) {
    struct Menu {
        unsigned key;
        const char* titles[5];
    };
    const Menu menus[] = {
        {0x0, {"1 - El Pikachu", "2 - Arbol bonito", "3 - Harry tiene una pistola", "4 - Provincias Espa\xF1olas",
               "5 - El padrino"}},
        {0x4, {"1 - The Pikachu", "2 - Pretty three", "3 - Harry have got a gun", "4 - Spanish provinces",
               "5 - The Godfather"}},
    };
    for (const Menu& menu : menus) {
        boot_to_language_menu();
        press(menu.key);
        run_for(300 * emu::kTicksPerMs);
        for (int k = 0; k < 5; ++k) {
            const std::string title = std::string(menu.titles[k]) + " ";  // and nothing after it
            EXPECT_EQ(text_at(20, 48 + 16 * k, static_cast<int>(title.size())), title);
        }
    }
}

}  // namespace
