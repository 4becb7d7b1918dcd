// Normalisation: every Latin-1 byte to the rewriting's alphabet, one byte for one byte.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sintesisVoz_phases.h"
#include "speech_cases.hpp"

namespace {

std::string normalise(const std::string& text, uint32 capacity = TXT_MAXLEN) {
    std::string out(capacity + 1, '#');  // one guard byte past the capacity
    faseMonolitera(text.c_str(), out.data(), capacity);
    EXPECT_EQ(out[capacity], '#') << "written past the capacity";
    return out.substr(0, out.find('\0'));
}

struct Case {
    const char* text;
    const char* normalised;
};

void PrintTo(const Case& c, std::ostream* os) { *os << printable(c.text); }

class Normalisation : public testing::TestWithParam<Case> {};

TEST_P(Normalisation, MapsEveryByte) { EXPECT_EQ(normalise(GetParam().text), GetParam().normalised); }

INSTANTIATE_TEST_SUITE_P(Examples, Normalisation,
                         testing::Values(Case{"", ""},
                                         Case{"\xC1"
                                              "rbol",
                                              "arbol"},
                                         Case{"VIVA", "biba"},
                                         Case{"\xD1"
                                              "and\xFA",
                                              "\xF1"
                                              "andu"},
                                         Case{"\xBFQu\xE9?", "-que-"}, Case{"\xA1Hola!", "-hola-"},
                                         Case{"uno: dos; tres", "uno, dos. tres"}, Case{"ping\xFCino", "pinguino"},
                                         Case{"PING\xDCINO", "ping-ino"},  // only the small u with diaeresis folds
                                         Case{"\xE0", "-"}, Case{"toda\tla", "toda-la"}, Case{"a\r\nb", "a--b"},
                                         Case{"Ma\xF1"
                                              "ana, Rosa y Chema ver\xE1n 2 cuadros en la calle.",
                                              "ma\xF1"
                                              "ana, rosa y chema beran 2 cuadros en la calle."}));

// The table is checked by what each output character is made from: a wrong entry moves a
// byte from one class to another.
TEST(CharMap, EveryByteLandsInItsClass) {
    std::map<char, std::string> sources;
    for (int byte = 1; byte < 256; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        const std::string out = normalise(text);
        ASSERT_EQ(out.size(), 1u) << "byte " << byte;
        sources[out[0]] += text;
    }
    const std::map<char, std::string> expected_non_hyphen = {
        {' ', " "},          {',', ",:"},         {'.', ".;"},         {'a', "Aa\xC1\xE1"},     {'b', "BVbv"},
        {'e', "Ee\xC9\xE9"}, {'i', "Ii\xCD\xED"}, {'o', "Oo\xD3\xF3"}, {'u', "Uu\xDA\xFA\xFC"}, {'\xF1', "\xD1\xF1"},
    };
    std::size_t kept = 0;
    for (const auto& [out, from] : sources) {
        if (out == '-') continue;
        kept += from.size();
        const auto listed = expected_non_hyphen.find(out);
        if (listed != expected_non_hyphen.end()) EXPECT_EQ(from, listed->second) << "sources of '" << out << "'";
        else if (out >= '0' && out <= '9') EXPECT_EQ(from, std::string(1, out));
        else if (out >= 'c' && out <= 'z') EXPECT_EQ(from, (std::string{static_cast<char>(out - 0x20), out}));
        else ADD_FAILURE() << "unexpected output character " << static_cast<int>(static_cast<unsigned char>(out));
    }
    EXPECT_EQ(kept, 80u);
    EXPECT_EQ(sources['-'].size(), 255u - 80u);  // entry 0 is never consulted
}

TEST(CharMap, OutputIsAsLongAsInput) {
    std::string every_byte;
    for (int byte = 255; byte > 0; --byte) every_byte += static_cast<char>(byte);
    EXPECT_EQ(normalise(every_byte).size(), every_byte.size());
}

struct Cut {
    const char* text;
    uint32 capacity;
    const char* kept;
};

void PrintTo(const Cut& c, std::ostream* os) { *os << printable(c.text) << " in " << c.capacity << " bytes"; }

class NormalisationCut : public testing::TestWithParam<Cut> {};

// A text that does not fit ends where the rewriting reads what is kept as it would read the whole
// text: before a word gap, comma or full stop, or after a vowel that is not a silent u.
TEST_P(NormalisationCut, EndsWhereTheWholeTextWouldReadTheSame) {
    EXPECT_EQ(normalise(GetParam().text, GetParam().capacity), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Capacities, NormalisationCut,
                         testing::Values(Cut{"hola", 5, "hola"},          // fits exactly
                                         Cut{"hola, adios", 6, "hola,"},  // the next byte is a boundary itself
                                         Cut{"la casa; el", 8,
                                             "la casa"},                  // the semicolon, normalised, is the boundary
                                         Cut{"hola que tal", 8, "hola"},  // "hola qu" would lose its silent u
                                         Cut{"casa", 4, "ca"},            // "cas" would end in a lone s
                                         Cut{"calle", 4, "ca"},           // "cal" would be an l, not the ll sound
                                         Cut{"seguir", 5, "se"},          // "segu" would sound the u
                                         Cut{"brrr", 4, ""},              // nowhere to end well
                                         Cut{"abc", 1, ""}));

}  // namespace
