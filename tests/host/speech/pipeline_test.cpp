// The whole engine: a Latin-1 text in, the slot addresses handed to the audio driver out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "s3cev40.h"
#include "sintesisVoz_phases.h"
#include "speech_cases.hpp"

namespace {

// Each call of the engine's play routine adds one address here, in the order of the calls. The
// list outlives a single run, so speak empties it before it starts the engine.
std::vector<std::uintptr_t> played;

}  // namespace

// Stands in for the audio driver, with C linkage so that the engine's own call lands here. The
// address is kept as a plain number and nothing is read through it, because the bank's board
// address need not exist on the host.
extern "C" void iis_playwawFile(uint8* fileAddr) { played.push_back(reinterpret_cast<std::uintptr_t>(fileAddr)); }

namespace {

// The unit is widened before the multiplication, so the product is computed at address width. Unit
// 2, for example, lies two slot sizes past the base.
constexpr std::uintptr_t slot(syllableId_t unit) {
    return SYLLABLE_BANK_BASE + static_cast<std::uintptr_t>(unit) * SYLLABLE_SLOT_SIZE;
}

// Returns a copy, so a result stays valid after a later call has cleared the record.
std::vector<std::uintptr_t> speak(const std::string& text) {
    played.clear();
    iis_textToSpeech(text.c_str());
    return played;
}

std::vector<std::uintptr_t> slots(const std::vector<syllableId_t>& units) {
    std::vector<std::uintptr_t> addresses;
    for (syllableId_t unit : units) addresses.push_back(slot(unit));
    return addresses;
}

// The units of the whole text, with buffers large enough for any of it.
std::vector<std::uintptr_t> whole_text(const std::string& text) {
    // Both sizes include the terminating zero. The phonetic text can be longer than its source
    // because digits are spelled out as words, hence the larger factor.
    std::string normalised(text.size() + 1, '\0'), phonetic(6 * text.size() + 1, '\0');
    faseMonolitera(text.c_str(), normalised.data(), static_cast<uint32>(normalised.size()));
    faseBilitera(normalised.c_str(), phonetic.data(), static_cast<uint32>(phonetic.size()));
    std::vector<syllableId_t> units;
    syllableId_t id{};
    // The cursor moves on with each unit and becomes null at the end of the text. The test comes
    // before the push, so the last, failing call adds nothing.
    for (const char* cursor = phonetic.c_str(); (cursor = getSyllableId(cursor, &id)) != nullptr;) units.push_back(id);
    return slots(units);
}

TEST(SyllablesWavFile, SlotsOf32KiBFromTheBankBase) {
    for (uint32 n = 0; n < SYLLABLE_COUNT; ++n)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(syllablesWavFile[n]), slot(static_cast<syllableId_t>(n)));
    EXPECT_EQ(SYLLABLE_COUNT, SYLLABLE_BANK_SLOTS) << "the bank the loader places has a slot per unit";
}

struct Case {
    const char* text;
    // Names separated by blanks. units_named throws on a name that the inventory lacks, so a
    // typing error cannot pass as a wrong result.
    std::string units;
};

void PrintTo(const Case& c, std::ostream* os) { *os << printable(c.text); }

class Pipeline : public testing::TestWithParam<Case> {};

TEST_P(Pipeline, PlaysEachUnitFromItsSlot) { EXPECT_EQ(speak(GetParam().text), slots(units_named(GetParam().units))); }

// A literal is broken after an escape such as \xF1 when the next letter is a hexadecimal digit,
// which the escape would otherwise swallow. The cases also fix that a semicolon sounds as punto,
// and that a blank followed by two tabs gives a single espacio.
INSTANTIATE_TEST_SUITE_P(
    Examples, Pipeline,
    testing::Values(Case{"Ma\xF1"
                         "ana, Rosa y Chema ver\xE1n 2 cuadros en la calle.",
                         "ma Na na coma Ro sa espacio i espacio He ma espacio be ra n espacio Do s espacio "
                         "ku a dro s espacio e n espacio la espacio ka ye punto"},
                    Case{"", ""}, Case{"\xBF\xA1!?", ""}, Case{" ", "espacio"}, Case{",", "coma"}, Case{";", "punto"},
                    Case{"mama", "ma ma"},
                    Case{"Bienvenido, selecciona tu idioma. \t\tWelcom, select yur leng\xFC"
                         "eich.",
                         "bi e n be ni Do coma espacio se le k zi o na espacio tu espacio i di o ma punto espacio "
                         "gu e l ko m coma espacio se le k t espacio i u r espacio le n ge i H punto"}));

struct Long {
    const char* name;
    std::string text;
};

// Only the length is shown, since the texts run to thousands of characters.
void PrintTo(const Long& c, std::ostream* os) { *os << c.text.size() << " characters"; }

class TooLong : public testing::TestWithParam<Long> {};

// A text that outgrows a buffer is spoken up to a unit boundary: its units are the first units
// of the whole text, and nearly all of what fits.
TEST_P(TooLong, IsSpokenUpToAUnitBoundary) {
    const std::vector<std::uintptr_t> spoken = speak(GetParam().text);
    const std::vector<std::uintptr_t> whole = whole_text(GetParam().text);
    // Must be fatal: the comparison below reads as many units from whole as spoken holds.
    ASSERT_LT(spoken.size(), whole.size());
    EXPECT_TRUE(std::equal(spoken.begin(), spoken.end(), whole.begin()));
    // Scales the unit count by the share of the text that TXT_MAXLEN covers, then asks for more
    // than an eighth of that. Even a bound of zero demands one spoken unit, so silence cannot
    // pass.
    EXPECT_GT(spoken.size(), whole.size() * TXT_MAXLEN / GetParam().text.size() / 8);
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t k = 0; k < times; ++k) text += piece;
    return text;
}

// The word texts have 3200, 3000 and 3000 characters. The digit texts have only 1000 and become
// too long by being spelled out. The names turn into test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(Texts, TooLong,
                         testing::Values(Long{"Words", repeated("la casa ", 400)},
                                         Long{"OneLongWord", repeated("ca", 1500)},
                                         Long{"OneLongWordWithSilentU", repeated("gui", 1000)},
                                         Long{"DigitsOutgrowThePhoneticBuffer", repeated("4 ", 500)},
                                         Long{"DigitsWithoutGaps", std::string(1000, '7')}),
                         [](const auto& info) { return info.param.name; });

// Where no unit ends within reach, nothing is spoken rather than a changed last unit.
TEST(Pipeline, ATextWithNowhereToEndWellIsNotSpoken) { EXPECT_TRUE(speak(repeated("l", 2500)).empty()); }

// At TXT_MAXLEN - 1 characters a text fits whole.
TEST(Pipeline, TheLongestTextThatFitsIsSpokenWhole) {
    // Pairs alone cannot fill an odd length. With a limit of 10, for example, 9 / 2 gives four
    // pairs or 8 characters, and the final s makes 9. The assertion below catches a limit for
    // which this sum does not work out.
    const std::string text = repeated("pa", (TXT_MAXLEN - 1) / 2) + "s";
    ASSERT_EQ(text.size(), TXT_MAXLEN - 1u);
    EXPECT_EQ(speak(text), whole_text(text));
}

}  // namespace
