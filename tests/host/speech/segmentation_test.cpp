// Segmentation: the phonetic text cut greedily into the 182 units of the inventory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sintesisVoz_phases.h"
#include "speech_cases.hpp"

namespace {

std::vector<syllableId_t> cut(const std::string& phonetic) {
    std::vector<syllableId_t> units;
    const char* cursor = phonetic.c_str();
    for (;;) {
        auto id = static_cast<syllableId_t>(0xFF);
        const char* next = getSyllableId(cursor, &id);
        if (next == nullptr) return units;
        EXPECT_TRUE(next > cursor && next <= cursor + 3);
        cursor = next;
        units.push_back(id);
    }
}

struct Case {
    const char* phonetic;
    std::string units;
};

void PrintTo(const Case& c, std::ostream* os) { *os << printable(c.phonetic); }

class Segmentation : public testing::TestWithParam<Case> {};

TEST_P(Segmentation, CutsGreedily) { EXPECT_EQ(cut(GetParam().phonetic), units_named(GetParam().units)); }

INSTANTIATE_TEST_SUITE_P(
    Examples, Segmentation,
    testing::Values(Case{"", ""}, Case{"a", "a"}, Case{"aeiou", "a e i o u"}, Case{"kanto", "ka n to"},
                    Case{"blanko", "bla n ko"}, Case{"dos", "Do s"}, Case{"abla", "a bla"}, Case{"atlas", "a t la s"},
                    Case{"adlo", "a d lo"}, Case{"dra", "dra"}, Case{"tra", "tra"}, Case{"tla", "t la"},
                    Case{"dla", "d la"}, Case{"bl", "b l"}, Case{"pr.", "p r punto"},
                    Case{"\xF1"
                         "a",
                         "Na"},
                    Case{"\xF1"
                         "u",
                         "Nu"},
                    Case{"\xF1", "N"},
                    Case{"\xF1"
                         "s",
                         "N s"},
                    Case{"Ro", "Ro"}, Case{"Ha", "Ha"}, Case{"ye", "ye"}, Case{"xi", "xi"},
                    Case{" ,.", "espacio coma punto"}, Case{"Rr", "R r"}, Case{"HR", "H R"},
                    Case{"ma\xF1"
                         "ana,Rosa i Hema beran dos kuadros en la kaye.",
                         "ma Na na coma Ro sa espacio i espacio He ma espacio be ra n espacio Do s espacio "
                         "ku a dro s espacio e n espacio la espacio ka ye punto"}));

// The identifiers' values come from the block layout (24 + 5c + v, 119 + 5g + v); each unit's
// spelling must cut to exactly its own identifier.
TEST(Inventory, EverySpellingCutsToItsOwnUnit) {
    const char* spellings[] = {
#define SPELLING(name, spelling) spelling,
        // A spelling written "\xF1" "a" ends the escape where it should: no comma is missing.
        SYLLABLE_UNITS(SPELLING)  // NOLINT(bugprone-suspicious-missing-comma)
#undef SPELLING
    };
    for (uint32 n = 0; n < SYLLABLE_COUNT; ++n)
        EXPECT_EQ(cut(spellings[n]), std::vector{static_cast<syllableId_t>(n)}) << "spelling \"" << spellings[n] << '"';
}

TEST(Inventory, ValuesAsPublished) {
    const std::vector<syllableId_t> units = units_named("a u b H ba Do ma Na Ro ye Ha bla tra dra espacio punto");
    std::vector<int> values;
    for (syllableId_t unit : units) values.push_back(static_cast<int>(unit));
    EXPECT_EQ(values, (std::vector<int>{0, 4, 5, 23, 24, 32, 59, 69, 87, 105, 114, 119, 169, 174, 179, 181}));
}

// A character no unit begins with is passed over and leaves the identifier alone.
TEST(Segmentation, PassesOverACharacterWithoutUnit) {
    for (const char* text : {"q", "A", "\xE1", "-", "1"}) {
        auto id = syllableId_t::ma;
        EXPECT_EQ(getSyllableId(text, &id), text + 1) << text;
        EXPECT_EQ(id, syllableId_t::ma) << text;
    }
}

TEST(Predicates, HoldForTheirClassesOnly) {
    struct Class {
        const char* name;
        boolean (*holds)(char);
        std::string members;
    };
    const Class classes[] = {
        {"esPuntuacion", esPuntuacion, " ,."},
        {"esVocal", esVocal, "aeiou"},
        {"esConsonante", esConsonante,
         "HR"
         "bdfgjklmnprstxyz"
         "\xF1"},
        {"esBFGKP", esBFGKP, "bfgkp"},
        {"esBDFGKPT", esBDFGKPT, "bdfgkpt"},
    };
    for (const Class& c : classes) {
        std::string found;
        for (int byte = 0; byte < 256; ++byte) {
            const boolean result = c.holds(static_cast<char>(byte));
            EXPECT_TRUE(result == TRUE || result == FALSE) << c.name;
            if (result) found += static_cast<char>(byte);
        }
        EXPECT_EQ(found, c.members) << c.name;
    }
}

}  // namespace
