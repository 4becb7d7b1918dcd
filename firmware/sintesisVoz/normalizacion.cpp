// Character normalisation: a narration text reduced, byte for byte, to the alphabet that the
// phonetic rewriting understands (lower-case letters without accents, 'ñ', digits, space,
// comma, full stop and hyphen). Every byte the later phases have no use for becomes a hyphen,
// which the rewriting drops.
#include "sintesisVoz_phases.h"

namespace {

struct CharMap {
    char entry[256];
};

// Accented letters of ISO 8859-1 that Spanish uses, with the letter each is read as. The capital
// 'Ü' is left out on purpose: only the small one occurs in the narration texts.
struct Folding {
    uint8 code;
    char letter;
};
constexpr Folding ACCENTED[] = {
    {0xC1, 'a'}, {0xE1, 'a'}, {0xC9, 'e'}, {0xE9, 'e'}, {0xCD, 'i'},  {0xED, 'i'},  {0xD3, 'o'},
    {0xF3, 'o'}, {0xDA, 'u'}, {0xFA, 'u'}, {0xFC, 'u'}, {0xD1, ENYE}, {0xF1, ENYE},
};

constexpr CharMap buildCharMap() {
    CharMap map{};
    for (char &entry : map.entry) entry = '-';
    map.entry[static_cast<uint8>(' ')] = ' ';
    map.entry[static_cast<uint8>(',')] = ',';
    map.entry[static_cast<uint8>('.')] = '.';
    // The rewriting knows only two pauses: a colon is read as a comma, a semicolon as a stop.
    map.entry[static_cast<uint8>(':')] = ',';
    map.entry[static_cast<uint8>(';')] = '.';
    for (char digit = '0'; digit <= '9'; ++digit) map.entry[static_cast<uint8>(digit)] = digit;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        map.entry[static_cast<uint8>(letter)] = letter;
        map.entry[static_cast<uint8>(letter - 'a' + 'A')] = letter;
    }
    // Spanish has one sound for b and v.
    map.entry[static_cast<uint8>('v')] = 'b';
    map.entry[static_cast<uint8>('V')] = 'b';
    for (const Folding &folding : ACCENTED) map.entry[folding.code] = folding.letter;
    return map;
}

constexpr uint32 countKept(const CharMap &map) {
    uint32 kept = 0;
    for (char entry : map.entry) kept += entry != '-';
    return kept;
}

boolean isWordBoundary(char ch) { return ch == ' ' || ch == ',' || ch == '.'; }

boolean isVowel(char ch) { return ch == 'a' || ch == 'e' || ch == 'i' || ch == 'o' || ch == 'u'; }

// Where a normalised text may end without changing how the rewriting and the segmentation read
// what comes before: the rewriting looks up to two characters ahead, so an end inside a word
// could turn "ca" into a lone k or "ll" into an l. Before a word gap, comma or full stop it reads
// the end as it would read the boundary; after a vowel, a unit ends, unless the vowel is the
// silent u of gue, gui, que or qui, which the rewriting drops only when it sees what follows.
boolean endsWell(const char *text, uint32 length, char next) {
    if (isWordBoundary(next)) return TRUE;
    if (length == 0) return TRUE;
    const char last = text[length - 1];
    if (!isVowel(last)) return FALSE;
    return last != 'u' || length < 2 || (text[length - 2] != 'g' && text[length - 2] != 'q');
}

}  // namespace

extern "C" void faseMonolitera(const char *txtIn, char *txtOut, uint32 txtOutSize) {
    static constexpr CharMap charMap = buildCharMap();
    static_assert(countKept(charMap) == 80, "space, 4 signs, 10 digits, 52 letters, 13 accented");
    static_assert(charMap.entry[0xDC] == '-' && charMap.entry[0xE0] == '-');

    if (txtOutSize == 0) return;
    const uint32 room = txtOutSize - 1;
    uint32 n = 0;
    for (; txtIn[n] != '\0' && n < room; ++n) txtOut[n] = charMap.entry[static_cast<uint8>(txtIn[n])];

    if (txtIn[n] != '\0') {
        // The text goes on beyond the buffer: end it at the latest place where it ends well.
        char next = charMap.entry[static_cast<uint8>(txtIn[n])];
        while (!endsWell(txtOut, n, next)) next = txtOut[--n];
    }
    txtOut[n] = '\0';
}
