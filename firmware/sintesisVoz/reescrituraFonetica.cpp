// Phonetic rewriting: a normalised text rewritten so that every letter stands for one sound of
// Spanish and syllables can be cut by letter classes alone. One pass, at most two characters of
// look-ahead, always into the input.
#include "sintesisVoz_phases.h"

namespace {

// What the rule for the character at the cursor writes, and how far it moves the cursor.
struct Rewrite {
    const char *text;
    uint32 length;
    uint32 consumed;
};

template <uint32 N>
constexpr Rewrite writes(const char (&text)[N], uint32 consumed) {
    return {text, N - 1, consumed};
}

boolean isFrontVowel(char ch) { return ch == 'e' || ch == 'i'; }

// Digits are read one by one, as Spanish number words.
constexpr Rewrite DIGITS[] = {
    writes("zero", 1),  writes("uno", 1),  writes("dos", 1),   writes("tres", 1), writes("kuatro", 1),
    writes("zinko", 1), writes("seis", 1), writes("siete", 1), writes("oHo", 1),  writes("nuebe", 1),
};

Rewrite rewriteAt(const char *in) {
    const char ch = in[0];
    const char next = in[1];
    // Only read when the next one is not the terminator.
    const char afterNext = next != '\0' ? in[2] : '\0';
    const boolean silentU = next == 'u' && isFrontVowel(afterNext);

    if (ch >= '0' && ch <= '9') return DIGITS[ch - '0'];
    switch (ch) {
        case ' ':
            // A word that begins with r starts with the strong r, joined to the word before.
            return next == 'r' ? writes("R", 2) : writes(" ", 1);
        case '-':
        case 'h': return writes("", 1);
        case 'c':
            if (isFrontVowel(next)) return writes("z", 1);
            if (next == 'h') return writes("H", 2);
            return writes("k", 1);
        case 'g':
            if (isFrontVowel(next)) return writes("j", 1);
            return writes("g", silentU ? 2 : 1);
        case 'l': return next == 'l' ? writes("y", 2) : writes("l", 1);
        case 'q':
            // A q without its u is still a k: every other q rule writes one, and the cursor must
            // move on.
            return writes("k", silentU ? 2 : 1);
        case 'r': return next == 'r' ? writes("R", 2) : writes("r", 1);
        case 'w': return writes("gu", 1);
        case 'y': return writes("i", 1);
        case 'a':
        case 'b':
        case 'd':
        case 'e':
        case 'f':
        case 'i':
        case 'j':
        case 'k':
        case 'm':
        case 'n':
        case 'o':
        case 'p':
        case 's':
        case 't':
        case 'u':
        case 'x':
        case 'z':
        case ENYE:
        case ',':
        case '.': return {in, 1, 1};
        default:
            // Not in the normalised alphabet: dropped like a hyphen, so that nothing outside the
            // phonetic alphabet ever reaches the segmentation.
            return writes("", 1);
    }
}

// The latest position at or before `end` where a unit ends: units end in a vowel, and a pause
// is a unit of its own.
char *lastUnitEnd(char *begin, char *end) {
    while (end > begin && !esVocal(end[-1]) && !esPuntuacion(end[-1])) --end;
    return end;
}

}  // namespace

extern "C" void faseBilitera(const char *txtIn, char *txtOut, uint32 txtOutSize) {
    if (txtOutSize == 0) return;
    char *out = txtOut;
    char *const last = txtOut + txtOutSize - 1;  // the terminator's place when the buffer is full
    for (const char *in = txtIn; *in != '\0';) {
        const Rewrite rewrite = rewriteAt(in);
        if (rewrite.length > static_cast<uint32>(last - out)) {
            out = esPuntuacion(rewrite.text[0]) ? out : lastUnitEnd(txtOut, out);
            break;
        }
        for (uint32 k = 0; k < rewrite.length; ++k) *out++ = rewrite.text[k];
        in += rewrite.consumed;
    }
    *out = '\0';
}
