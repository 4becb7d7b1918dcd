// The three phases of the speech engine and the syllable inventory they cut texts into.
// Private to the speech module; the host tools and tests include it to run the same code.
// clang-format off
#ifndef SINTESISVOZ_PHASES_H
#define SINTESISVOZ_PHASES_H

#include "common_types.h"
#include "sintesisVoz.h"

// 'ñ' in ISO 8859-1: the one letter above 0x7F that survives normalisation.
#define ENYE '\xF1'

// Every unit of the inventory in bank order: its identifier and its spelling in the phonetic
// alphabet. The consonant-vowel block repeats the order of the lone consonants, and the dr
// group comes after tr, so an identifier can also be computed from its letters.
#define SYLLABLE_UNITS(X) \
    /* vowels */ X(a, "a") X(e, "e") X(i, "i") X(o, "o") X(u, "u") \
    /* lone consonants */ \
    X(b, "b") X(d, "d") X(f, "f") X(g, "g") X(j, "j") X(k, "k") X(l, "l") X(m, "m") X(n, "n") \
    X(N, "\xF1") X(p, "p") X(r, "r") X(R, "R") X(s, "s") X(t, "t") X(x, "x") X(y, "y") X(z, "z") \
    X(H, "H") \
    /* consonant and vowel */ \
    X(ba, "ba") X(be, "be") X(bi, "bi") X(bo, "bo") X(bu, "bu") \
    X(da, "da") X(de, "de") X(di, "di") X(Do, "do") X(du, "du") \
    X(fa, "fa") X(fe, "fe") X(fi, "fi") X(fo, "fo") X(fu, "fu") \
    X(ga, "ga") X(ge, "ge") X(gi, "gi") X(go, "go") X(gu, "gu") \
    X(ja, "ja") X(je, "je") X(ji, "ji") X(jo, "jo") X(ju, "ju") \
    X(ka, "ka") X(ke, "ke") X(ki, "ki") X(ko, "ko") X(ku, "ku") \
    X(la, "la") X(le, "le") X(li, "li") X(lo, "lo") X(lu, "lu") \
    X(ma, "ma") X(me, "me") X(mi, "mi") X(mo, "mo") X(mu, "mu") \
    X(na, "na") X(ne, "ne") X(ni, "ni") X(no, "no") X(nu, "nu") \
    X(Na, "\xF1" "a") X(Ne, "\xF1" "e") X(Ni, "\xF1" "i") X(No, "\xF1" "o") X(Nu, "\xF1" "u") \
    X(pa, "pa") X(pe, "pe") X(pi, "pi") X(po, "po") X(pu, "pu") \
    X(ra, "ra") X(re, "re") X(ri, "ri") X(ro, "ro") X(ru, "ru") \
    X(Ra, "Ra") X(Re, "Re") X(Ri, "Ri") X(Ro, "Ro") X(Ru, "Ru") \
    X(sa, "sa") X(se, "se") X(si, "si") X(so, "so") X(su, "su") \
    X(ta, "ta") X(te, "te") X(ti, "ti") X(to, "to") X(tu, "tu") \
    X(xa, "xa") X(xe, "xe") X(xi, "xi") X(xo, "xo") X(xu, "xu") \
    X(ya, "ya") X(ye, "ye") X(yi, "yi") X(yo, "yo") X(yu, "yu") \
    X(za, "za") X(ze, "ze") X(zi, "zi") X(zo, "zo") X(zu, "zu") \
    X(Ha, "Ha") X(He, "He") X(Hi, "Hi") X(Ho, "Ho") X(Hu, "Hu") \
    /* consonant, 'l' or 'r', vowel */ \
    X(bla, "bla") X(ble, "ble") X(bli, "bli") X(blo, "blo") X(blu, "blu") \
    X(bra, "bra") X(bre, "bre") X(bri, "bri") X(bro, "bro") X(bru, "bru") \
    X(fla, "fla") X(fle, "fle") X(fli, "fli") X(flo, "flo") X(flu, "flu") \
    X(fra, "fra") X(fre, "fre") X(fri, "fri") X(fro, "fro") X(fru, "fru") \
    X(gla, "gla") X(gle, "gle") X(gli, "gli") X(glo, "glo") X(glu, "glu") \
    X(gra, "gra") X(gre, "gre") X(gri, "gri") X(gro, "gro") X(gru, "gru") \
    X(kla, "kla") X(kle, "kle") X(kli, "kli") X(klo, "klo") X(klu, "klu") \
    X(kra, "kra") X(kre, "kre") X(kri, "kri") X(kro, "kro") X(kru, "kru") \
    X(pla, "pla") X(ple, "ple") X(pli, "pli") X(plo, "plo") X(plu, "plu") \
    X(pra, "pra") X(pre, "pre") X(pri, "pri") X(pro, "pro") X(pru, "pru") \
    X(tra, "tra") X(tre, "tre") X(tri, "tri") X(tro, "tro") X(tru, "tru") \
    X(dra, "dra") X(dre, "dre") X(dri, "dri") X(dro, "dro") X(dru, "dru") \
    /* pauses: word gap, comma, full stop */ X(espacio, " ") X(coma, ",") X(punto, ".")

// Scoped, so that the one-letter units (a, e, ... H) never collide with ordinary names.
enum class syllableId_t : uint8 {
#define SYLLABLE_ENUMERATOR(name, spelling) name,
    SYLLABLE_UNITS(SYLLABLE_ENUMERATOR)
#undef SYLLABLE_ENUMERATOR
};

static_assert(static_cast<uint32>(syllableId_t::punto) + 1 == SYLLABLE_COUNT,
              "one identifier per recording of the bank");

extern "C" {

// Normalisation: each byte of `txtIn` through charMap into `txtOut` (capacity `txtOutSize`,
// at least 1), one output byte per input byte. A text that does not fit ends at the latest place
// where the later phases read what is kept exactly as they would read the whole text, so that
// the units spoken are the first units of the whole text; with no such place, nothing is kept.
void faseMonolitera(const char *txtIn, char *txtOut, uint32 txtOutSize);

// Phonetic rewriting of a normalised text into the phonetic alphabet, in which each letter
// stands for one sound. What a rule writes is written whole or not at all; a text whose
// phonetic form does not fit `txtOutSize` (at least 1) ends after its last vowel or pause that
// fits, or just before a pause: where a unit always ends.
void faseBilitera(const char *txtIn, char *txtOut, uint32 txtOutSize);

// Cuts the unit that starts at `txt` and returns the position just past it, or NULL at the
// end of the text. A character that begins no unit is passed over without writing `*id`.
const char *getSyllableId(const char *txt, syllableId_t *id);

// Character classes of the phonetic alphabet; each compares its argument as an unsigned byte.
boolean esPuntuacion(char ch);
boolean esVocal(char ch);
boolean esConsonante(char ch);
boolean esBFGKP(char ch);
boolean esBDFGKPT(char ch);

}

#endif
// clang-format on
