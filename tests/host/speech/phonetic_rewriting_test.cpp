// Phonetic rewriting: a normalised text into the alphabet in which each letter is one sound.
#include <gtest/gtest.h>

#include <string>

#include "sintesisVoz_phases.h"
#include "speech_cases.hpp"

namespace {

std::string rewrite(const std::string& normalised, uint32 capacity = TXT_MAXLEN) {
    std::string out(capacity + 1, '#');  // one guard byte past the capacity
    faseBilitera(normalised.c_str(), out.data(), capacity);
    EXPECT_EQ(out[capacity], '#') << "written past the capacity";
    return out.substr(0, out.find('\0'));
}

struct Case {
    const char* normalised;
    const char* phonetic;
};

void PrintTo(const Case& c, std::ostream* os) { *os << printable(c.normalised); }

class PhoneticRewriting : public testing::TestWithParam<Case> {};

TEST_P(PhoneticRewriting, WritesOneLetterPerSound) { EXPECT_EQ(rewrite(GetParam().normalised), GetParam().phonetic); }

INSTANTIATE_TEST_SUITE_P(GAndQ, PhoneticRewriting,
                         testing::Values(Case{"guitarra", "gitaRa"}, Case{"guerra", "geRa"}, Case{"guante", "guante"},
                                         Case{"agua", "agua"}, Case{"gente", "jente"}, Case{"pinguino", "pingino"},
                                         Case{"gu", "gu"}, Case{"queso", "keso"}, Case{"qui", "ki"}, Case{"quo", "kuo"},
                                         Case{"q", "k"}, Case{"qa", "ka"},
                                         Case{"iraq.", "irak."}));  // a q without its u is a k

INSTANTIATE_TEST_SUITE_P(CAndH, PhoneticRewriting,
                         testing::Values(Case{"cielo", "zielo"}, Case{"calle", "kaye"}, Case{"chocolate", "Hokolate"},
                                         Case{"accion", "akzion"}, Case{"cuc", "kuk"}, Case{"c.", "k."},
                                         Case{"c1", "kuno"}, Case{"hielo", "ielo"}, Case{"ahora", "aora"},
                                         Case{"sh", "s"}, Case{"hhh", ""}));

INSTANTIATE_TEST_SUITE_P(Letters, PhoneticRewriting,
                         testing::Values(Case{"whisky", "guiski"}, Case{"llabe", "yabe"}, Case{"yo", "io"},
                                         Case{"perro", "peRo"},
                                         Case{"\xF1"
                                              "u",
                                              "\xF1"
                                              "u"},
                                         Case{"xilofono", "xilofono"}, Case{"toda-la", "todala"}));

INSTANTIATE_TEST_SUITE_P(StrongR, PhoneticRewriting,
                         testing::Values(Case{"la rosa", "laRosa"}, Case{"la, rosa", "la,Rosa"},
                                         Case{"la,rosa", "la,rosa"}, Case{"rosa", "rosa"},
                                         Case{"rr  rana, rosa", "R Rana,Rosa"}));

INSTANTIATE_TEST_SUITE_P(Digits, PhoneticRewriting,
                         testing::Values(Case{"0123456789", "zerounodostreskuatrozinkoseissieteoHonuebe"},
                                         Case{"24", "doskuatro"}, Case{"", ""},
                                         Case{"ma\xF1"
                                              "ana, rosa y chema beran 2 cuadros en la calle.",
                                              "ma\xF1"
                                              "ana,Rosa i Hema beran dos kuadros en la kaye."}));

// Bytes the normalisation never gives are dropped, so that nothing outside the phonetic
// alphabet reaches the segmentation.
INSTANTIATE_TEST_SUITE_P(OutsideTheAlphabet, PhoneticRewriting,
                         testing::Values(Case{"aVb", "ab"},
                                         Case{"a\x80\xFF"
                                              "b",
                                              "ab"},
                                         Case{"Ho", "o"}));

struct Cut {
    const char* normalised;
    uint32 capacity;
    const char* kept;
};

void PrintTo(const Cut& c, std::ostream* os) { *os << printable(c.normalised) << " in " << c.capacity << " bytes"; }

class PhoneticCut : public testing::TestWithParam<Cut> {};

// What a rule writes goes in whole or not at all, and a text that does not fit ends where a unit
// ends: after a vowel or a pause, or just before a pause.
TEST_P(PhoneticCut, EndsWhereAUnitEnds) {
    EXPECT_EQ(rewrite(GetParam().normalised, GetParam().capacity), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Capacities, PhoneticCut,
                         testing::Values(Cut{"4", 7, "kuatro"},                             // fits exactly
                                         Cut{"4", 6, ""},                                   // never half a number word
                                         Cut{"a4", 7, "a"}, Cut{"la rosa", 4, "la"},        // "laR" would begin Ro
                                         Cut{"canto", 4, "ka"}, Cut{"tra tra", 5, "tra "},  // after a pause
                                         Cut{"mar.", 4, "mar"},  // before a pause: the r is a lone r either way
                                         Cut{"brrr", 3, ""},     // no unit ends within reach
                                         Cut{"abc", 1, ""}));

}  // namespace
