// The kiosk's 8x16 font, drawn as text so that a person can read and edit it: 'X' is ink, '.'
// paper. Each band shows up to eight glyphs side by side, one space apart, rows 0 to 15; the
// table the firmware reads is computed from the drawing at compile time.
//
// The rules, checked at compile time below: rows 0, 14 and 15 stay blank. Capitals, digits and
// the tall lower-case letters stand on rows 3 to 11, the short lower-case letters on rows 6 to
// 11, and descenders reach row 13; the underscore is row 13 and the tilde of ñ rows 2 and 3.
// The rightmost column stays blank so that glyphs side by side keep a column between them; only
// '%' needs the whole width. Strokes are two pixels wide upright and one pixel across, which
// keeps the text solid on the STN panel. Codes without a glyph (controls, space, 0x7F to 0xFF
// except ñ) draw blank cells; 0xD1 draws ñ too.
// clang-format off
#include "font8x16.h"

namespace {

constexpr uint32 GLYPH_ROWS = FONT_GLYPH_ROWS;
constexpr uint32 GLYPH_COLUMNS = 8;
constexpr uint32 BAND_GLYPHS = 8;

// `codes` names the band's glyphs left to right (ISO 8859-1); each row holds their columns.
struct GlyphBand {
    const char *codes;
    const char *rows[GLYPH_ROWS];
};

constexpr GlyphBand BANDS[] = {
    {"!\"#$%&'(", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ ........ ...X.... ........ ........ ........ ....XX..",
        /*  3 */ "..XX.... .XX.XX.. ........ .XXXXX.. XX.....X ..XXX... ..XX.... ...XX...",
        /*  4 */ "..XX.... .XX.XX.. .XX.XX.. XX.X.XX. XX....XX .XX.XX.. ..XX.... ..XX....",
        /*  5 */ "..XX.... .XX.XX.. .XX.XX.. XX.X.... .....XX. .XX.XX.. .XX..... ..XX....",
        /*  6 */ "..XX.... ........ XXXXXXX. .XXXX... ....XX.. ..XXX... ........ ..XX....",
        /*  7 */ "..XX.... ........ .XX.XX.. ...XXX.. ...XX... .XXX.XX. ........ ..XX....",
        /*  8 */ "..XX.... ........ .XX.XX.. ...X.XX. ..XX.... XX.XXX.. ........ ..XX....",
        /*  9 */ "........ ........ XXXXXXX. XX.X.XX. .XX..... XX..XX.. ........ ..XX....",
        /* 10 */ "..XX.... ........ .XX.XX.. .XXXXX.. XX....XX XX..XXX. ........ ..XX....",
        /* 11 */ "..XX.... ........ .XX.XX.. ...X.... X.....XX .XXX.XX. ........ ...XX...",
        /* 12 */ "........ ........ ........ ........ ........ ........ ........ ....XX..",
        /* 13 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {")*+,-./0", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ ".XX..... ........ ........ ........ ........ ........ ........ ........",
        /*  3 */ "..XX.... ........ ........ ........ ........ ........ .....XX. .XXXXX..",
        /*  4 */ "...XX... ........ ........ ........ ........ ........ ....XX.. XX...XX.",
        /*  5 */ "...XX... .XX.XX.. ..XX.... ........ ........ ........ ....XX.. XX...XX.",
        /*  6 */ "...XX... ..XXX... ..XX.... ........ ........ ........ ...XX... XX..XXX.",
        /*  7 */ "...XX... XXXXXXX. XXXXXX.. ........ XXXXXX.. ........ ...XX... XX.X.XX.",
        /*  8 */ "...XX... ..XXX... ..XX.... ........ ........ ........ ..XX.... XXX..XX.",
        /*  9 */ "...XX... .XX.XX.. ..XX.... ........ ........ ........ ..XX.... XX...XX.",
        /* 10 */ "...XX... ........ ........ ..XX.... ........ ..XX.... .XX..... XX...XX.",
        /* 11 */ "..XX.... ........ ........ ..XX.... ........ ..XX.... XX...... .XXXXX..",
        /* 12 */ ".XX..... ........ ........ .XX..... ........ ........ ........ ........",
        /* 13 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {"12345678", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  3 */ "..XX.... .XXXXX.. .XXXXX.. ....XX.. XXXXXXX. ..XXXX.. XXXXXXX. .XXXXX..",
        /*  4 */ ".XXX.... XX...XX. XX...XX. ...XXX.. XX...... .XX..... XX...XX. XX...XX.",
        /*  5 */ "XXXX.... .....XX. .....XX. ..XXXX.. XX...... XX...... .....XX. XX...XX.",
        /*  6 */ "..XX.... ....XX.. .....XX. .XX.XX.. XXXXXX.. XXXXXX.. ....XX.. XX...XX.",
        /*  7 */ "..XX.... ...XX... ..XXXX.. XX..XX.. .....XX. XX...XX. ...XX... .XXXXX..",
        /*  8 */ "..XX.... ..XX.... .....XX. XXXXXXX. .....XX. XX...XX. ..XX.... XX...XX.",
        /*  9 */ "..XX.... .XX..... .....XX. ....XX.. .....XX. XX...XX. ..XX.... XX...XX.",
        /* 10 */ "..XX.... XX...... XX...XX. ....XX.. XX...XX. XX...XX. ..XX.... XX...XX.",
        /* 11 */ "XXXXXX.. XXXXXXX. .XXXXX.. ....XX.. .XXXXX.. .XXXXX.. ..XX.... .XXXXX..",
        /* 12 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 13 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {"9:;<=>?@", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  3 */ ".XXXXX.. ........ ........ ........ ........ ........ .XXXXX.. .XXXXX..",
        /*  4 */ "XX...XX. ........ ........ ....XX.. ........ .XX..... XX...XX. XX...XX.",
        /*  5 */ "XX...XX. ........ ........ ...XX... ........ ..XX.... .....XX. XX.XXXX.",
        /*  6 */ "XX...XX. ..XX.... ..XX.... ..XX.... XXXXXX.. ...XX... ....XX.. XX.X.XX.",
        /*  7 */ "XX...XX. ..XX.... ..XX.... .XX..... ........ ....XX.. ...XX... XX.X.XX.",
        /*  8 */ ".XXXXXX. ........ ........ ..XX.... XXXXXX.. ...XX... ..XX.... XX.XXXX.",
        /*  9 */ ".....XX. ........ ........ ...XX... ........ ..XX.... ........ XX......",
        /* 10 */ "....XX.. ..XX.... ..XX.... ....XX.. ........ .XX..... ..XX.... XX......",
        /* 11 */ ".XXXX... ..XX.... ..XX.... ........ ........ ........ ..XX.... .XXXXX..",
        /* 12 */ "........ ........ .XX..... ........ ........ ........ ........ ........",
        /* 13 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {"ABCDEFGH", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  3 */ "...X.... XXXXXX.. .XXXXX.. XXXXX... XXXXXXX. XXXXXXX. .XXXXX.. XX...XX.",
        /*  4 */ "..XXX... XX...XX. XX...XX. XX..XX.. XX...... XX...... XX...XX. XX...XX.",
        /*  5 */ ".XX.XX.. XX...XX. XX...... XX...XX. XX...... XX...... XX...... XX...XX.",
        /*  6 */ "XX...XX. XX...XX. XX...... XX...XX. XX...... XX...... XX...... XX...XX.",
        /*  7 */ "XX...XX. XXXXXX.. XX...... XX...XX. XXXXXX.. XXXXXX.. XX.XXXX. XXXXXXX.",
        /*  8 */ "XXXXXXX. XX...XX. XX...... XX...XX. XX...... XX...... XX...XX. XX...XX.",
        /*  9 */ "XX...XX. XX...XX. XX...... XX...XX. XX...... XX...... XX...XX. XX...XX.",
        /* 10 */ "XX...XX. XX...XX. XX...XX. XX..XX.. XX...... XX...... XX...XX. XX...XX.",
        /* 11 */ "XX...XX. XXXXXX.. .XXXXX.. XXXXX... XXXXXXX. XX...... .XXXXX.. XX...XX.",
        /* 12 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 13 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {"IJKLMNOP", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  3 */ ".XXXX... ...XXXX. XX...XX. XX...... XX...XX. XX...XX. .XXXXX.. XXXXXX..",
        /*  4 */ "..XX.... .....XX. XX..XX.. XX...... XXX.XXX. XXX..XX. XX...XX. XX...XX.",
        /*  5 */ "..XX.... .....XX. XX.XX... XX...... XXXXXXX. XXX..XX. XX...XX. XX...XX.",
        /*  6 */ "..XX.... .....XX. XXXX.... XX...... XX.X.XX. XXXX.XX. XX...XX. XX...XX.",
        /*  7 */ "..XX.... .....XX. XXX..... XX...... XX...XX. XX.X.XX. XX...XX. XXXXXX..",
        /*  8 */ "..XX.... .....XX. XXXX.... XX...... XX...XX. XX.XXXX. XX...XX. XX......",
        /*  9 */ "..XX.... XX...XX. XX.XX... XX...... XX...XX. XX..XXX. XX...XX. XX......",
        /* 10 */ "..XX.... XX...XX. XX..XX.. XX...... XX...XX. XX..XXX. XX...XX. XX......",
        /* 11 */ ".XXXX... .XXXXX.. XX...XX. XXXXXXX. XX...XX. XX...XX. .XXXXX.. XX......",
        /* 12 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 13 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {"QRSTUVWX", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  3 */ ".XXXXX.. XXXXXX.. .XXXXX.. XXXXXX.. XX...XX. XX...XX. XX...XX. XX...XX.",
        /*  4 */ "XX...XX. XX...XX. XX...XX. ..XX.... XX...XX. XX...XX. XX...XX. XX...XX.",
        /*  5 */ "XX...XX. XX...XX. XX...... ..XX.... XX...XX. XX...XX. XX...XX. .XX.XX..",
        /*  6 */ "XX...XX. XX...XX. XX...... ..XX.... XX...XX. XX...XX. XX...XX. ..XXX...",
        /*  7 */ "XX...XX. XXXXXX.. .XXXXX.. ..XX.... XX...XX. XX...XX. XX.X.XX. ...X....",
        /*  8 */ "XX.X.XX. XX.XX... .....XX. ..XX.... XX...XX. XX...XX. XX.X.XX. ..XXX...",
        /*  9 */ "XX.XXXX. XX..XX.. .....XX. ..XX.... XX...XX. .XX.XX.. XXXXXXX. .XX.XX..",
        /* 10 */ "XX..XX.. XX...XX. XX...XX. ..XX.... XX...XX. ..XXX... XXX.XXX. XX...XX.",
        /* 11 */ ".XXX.XX. XX...XX. .XXXXX.. ..XX.... .XXXXX.. ...X.... XX...XX. XX...XX.",
        /* 12 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 13 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {"YZ[\\]^_`", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ .XXXX... ........ .XXXX... ........ ........ ........",
        /*  3 */ "XX..XX.. XXXXXXX. .XX..... XX...... ...XX... ...X.... ........ .XX.....",
        /*  4 */ "XX..XX.. .....XX. .XX..... .XX..... ...XX... ..XXX... ........ ..XX....",
        /*  5 */ "XX..XX.. ....XX.. .XX..... .XX..... ...XX... .XX.XX.. ........ ........",
        /*  6 */ ".XXXX... ...XX... .XX..... ..XX.... ...XX... XX...XX. ........ ........",
        /*  7 */ "..XX.... ..XX.... .XX..... ..XX.... ...XX... ........ ........ ........",
        /*  8 */ "..XX.... .XX..... .XX..... ...XX... ...XX... ........ ........ ........",
        /*  9 */ "..XX.... XX...... .XX..... ...XX... ...XX... ........ ........ ........",
        /* 10 */ "..XX.... XX...... .XX..... ....XX.. ...XX... ........ ........ ........",
        /* 11 */ "..XX.... XXXXXXX. .XX..... .....XX. ...XX... ........ ........ ........",
        /* 12 */ "........ ........ .XXXX... ........ .XXXX... ........ ........ ........",
        /* 13 */ "........ ........ ........ ........ ........ ........ XXXXXXX. ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {"abcdefgh", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  3 */ "........ XX...... ........ .....XX. ........ ..XXXX.. ........ XX......",
        /*  4 */ "........ XX...... ........ .....XX. ........ .XX..... ........ XX......",
        /*  5 */ "........ XX...... ........ .....XX. ........ .XX..... ........ XX......",
        /*  6 */ ".XXXXX.. XXXXXX.. .XXXXX.. .XXXXXX. .XXXXX.. XXXXX... .XXXXXX. XX.XXX..",
        /*  7 */ ".....XX. XX...XX. XX...XX. XX...XX. XX...XX. .XX..... XX...XX. XXX..XX.",
        /*  8 */ ".XXXXXX. XX...XX. XX...... XX...XX. XXXXXXX. .XX..... XX...XX. XX...XX.",
        /*  9 */ "XX...XX. XX...XX. XX...... XX...XX. XX...... .XX..... XX...XX. XX...XX.",
        /* 10 */ "XX...XX. XX...XX. XX...XX. XX...XX. XX...XX. .XX..... XX...XX. XX...XX.",
        /* 11 */ ".XXXXXX. XXXXXX.. .XXXXX.. .XXXXXX. .XXXXX.. .XX..... .XXXXXX. XX...XX.",
        /* 12 */ "........ ........ ........ ........ ........ ........ .....XX. ........",
        /* 13 */ "........ ........ ........ ........ ........ ........ .XXXXX.. ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {"ijklmnop", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  3 */ "..XX.... ....XX.. XX...... .XXX.... ........ ........ ........ ........",
        /*  4 */ "..XX.... ....XX.. XX...... ..XX.... ........ ........ ........ ........",
        /*  5 */ "........ ........ XX...... ..XX.... ........ ........ ........ ........",
        /*  6 */ ".XXX.... ...XXX.. XX..XX.. ..XX.... XXX.XX.. XX.XXX.. .XXXXX.. XXXXXX..",
        /*  7 */ "..XX.... ....XX.. XX.XX... ..XX.... XX.X.XX. .XX..XX. XX...XX. XX...XX.",
        /*  8 */ "..XX.... ....XX.. XXXX.... ..XX.... XX.X.XX. .XX..XX. XX...XX. XX...XX.",
        /*  9 */ "..XX.... ....XX.. XXXX.... ..XX.... XX.X.XX. .XX..XX. XX...XX. XX...XX.",
        /* 10 */ "..XX.... ....XX.. XX.XX... ..XX.... XX.X.XX. .XX..XX. XX...XX. XX...XX.",
        /* 11 */ ".XXXX... ....XX.. XX..XX.. .XXXX... XX.X.XX. .XX..XX. .XXXXX.. XXXXXX..",
        /* 12 */ "........ XX..XX.. ........ ........ ........ ........ ........ XX......",
        /* 13 */ "........ .XXXX... ........ ........ ........ ........ ........ XX......",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {"qrstuvwx", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  3 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /*  4 */ "........ ........ ........ .XX..... ........ ........ ........ ........",
        /*  5 */ "........ ........ ........ .XX..... ........ ........ ........ ........",
        /*  6 */ ".XXXXXX. XX.XXX.. .XXXXX.. XXXXXX.. XX...XX. XX...XX. XX...XX. XX...XX.",
        /*  7 */ "XX...XX. .XX..XX. XX...XX. .XX..... XX...XX. XX...XX. XX...XX. .XX.XX..",
        /*  8 */ "XX...XX. .XX..... .XXX.... .XX..... XX...XX. XX...XX. XX.X.XX. ..XXX...",
        /*  9 */ "XX...XX. .XX..... ...XXX.. .XX..... XX...XX. .XX.XX.. XX.X.XX. ..XXX...",
        /* 10 */ "XX...XX. .XX..... XX...XX. .XX..XX. XX...XX. ..XXX... XXXXXXX. .XX.XX..",
        /* 11 */ ".XXXXXX. .XX..... .XXXXX.. ..XXXX.. .XXXXXX. ...X.... .XX.XX.. XX...XX.",
        /* 12 */ ".....XX. ........ ........ ........ ........ ........ ........ ........",
        /* 13 */ ".....XX. ........ ........ ........ ........ ........ ........ ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........ ........",
    }},
    {"yz{|}~\xF1", {
        /*  0 */ "........ ........ ........ ........ ........ ........ ........",
        /*  1 */ "........ ........ ........ ........ ........ ........ ........",
        /*  2 */ "........ ........ ...XXX.. ..XX.... XXX..... ........ .XXX.XX.",
        /*  3 */ "........ ........ ..XX.... ..XX.... ..XX.... ........ XX.XXX..",
        /*  4 */ "........ ........ ..XX.... ..XX.... ..XX.... ........ ........",
        /*  5 */ "........ ........ ..XX.... ..XX.... ..XX.... ........ ........",
        /*  6 */ "XX...XX. XXXXXXX. ..XX.... ..XX.... ..XX.... .XXX.XX. XX.XXX..",
        /*  7 */ "XX...XX. ....XX.. XXX..... ..XX.... ...XXX.. XX.XXX.. .XX..XX.",
        /*  8 */ "XX...XX. ...XX... ..XX.... ..XX.... ..XX.... ........ .XX..XX.",
        /*  9 */ "XX...XX. ..XX.... ..XX.... ..XX.... ..XX.... ........ .XX..XX.",
        /* 10 */ "XX...XX. .XX..... ..XX.... ..XX.... ..XX.... ........ .XX..XX.",
        /* 11 */ ".XXXXXX. XXXXXXX. ..XX.... ..XX.... ..XX.... ........ .XX..XX.",
        /* 12 */ ".....XX. ........ ...XXX.. ..XX.... XXX..... ........ ........",
        /* 13 */ ".XXXXX.. ........ ........ ........ ........ ........ ........",
        /* 14 */ "........ ........ ........ ........ ........ ........ ........",
        /* 15 */ "........ ........ ........ ........ ........ ........ ........",
    }},
};

constexpr uint32 text_length(const char *s) {
    uint32 n = 0;
    while (s[n] != 0) ++n;
    return n;
}

constexpr bool bands_are_well_formed() {
    for (const GlyphBand &band : BANDS) {
        uint32 glyphs = text_length(band.codes);
        if (glyphs == 0 || glyphs > BAND_GLYPHS) return false;
        for (const char *row : band.rows) {
            if (text_length(row) != glyphs * (GLYPH_COLUMNS + 1) - 1) return false;
            for (uint32 i = 0; row[i] != 0; ++i) {
                bool separator = i % (GLYPH_COLUMNS + 1) == GLYPH_COLUMNS;
                if (separator ? row[i] != ' ' : row[i] != '.' && row[i] != 'X') return false;
            }
        }
    }
    return true;
}
static_assert(bands_are_well_formed(), "every band row holds its glyphs' 8 columns of '.' or 'X', one space apart");

constexpr uint32 times_drawn(uint32 code) {
    uint32 n = 0;
    for (const GlyphBand &band : BANDS)
        for (uint32 g = 0; band.codes[g] != 0; ++g)
            if (static_cast<uint8>(band.codes[g]) == code) ++n;
    return n;
}

constexpr uint8 N_TILDE = 0xF1, CAPITAL_N_TILDE = 0xD1;

constexpr bool each_glyph_drawn_once() {
    for (uint32 code = 0; code < 256; ++code)
        if (times_drawn(code) != ((code >= 0x21 && code <= 0x7E) || code == N_TILDE ? 1 : 0)) return false;
    return true;
}
static_assert(each_glyph_drawn_once(), "draw each of '!' to '~' and ñ exactly once, and nothing else");

struct FontImage {
    uint8 bytes[FONT_SIZE];
};

constexpr uint8 row_byte(const char *row, uint32 glyph) {
    uint8 byte = 0;
    for (uint32 column = 0; column < GLYPH_COLUMNS; ++column)
        if (row[glyph * (GLYPH_COLUMNS + 1) + column] == 'X') byte = static_cast<uint8>(byte | (0x80u >> column));
    return byte;
}

constexpr FontImage draw_font() {
    FontImage image{};
    for (const GlyphBand &band : BANDS)
        for (uint32 g = 0; band.codes[g] != 0; ++g) {
            uint32 code = static_cast<uint8>(band.codes[g]);
            for (uint32 row = 0; row < GLYPH_ROWS; ++row) image.bytes[code * GLYPH_ROWS + row] = row_byte(band.rows[row], g);
        }
    // The screen texts are ISO 8859-1, and Ñ shows as ñ.
    for (uint32 row = 0; row < GLYPH_ROWS; ++row)
        image.bytes[CAPITAL_N_TILDE * GLYPH_ROWS + row] = image.bytes[N_TILDE * GLYPH_ROWS + row];
    return image;
}

constexpr FontImage FONT = draw_font();

constexpr uint8 glyph_row(uint32 code, uint32 row) { return FONT.bytes[code * GLYPH_ROWS + row]; }

constexpr bool has_ink(uint32 code) {
    for (uint32 row = 0; row < GLYPH_ROWS; ++row)
        if (glyph_row(code, row) != 0) return true;
    return false;
}

// First and last rows with ink.
constexpr uint32 top_row(uint32 code) {
    uint32 row = 0;
    while (row < GLYPH_ROWS && glyph_row(code, row) == 0) ++row;
    return row;
}
constexpr uint32 bottom_row(uint32 code) {
    uint32 row = GLYPH_ROWS;
    while (row > 0 && glyph_row(code, row - 1) == 0) --row;
    return row - 1;
}

constexpr bool coverage_is_exact() {
    for (uint32 code = 0; code < 256; ++code) {
        bool wanted = (code >= 0x21 && code <= 0x7E) || code == N_TILDE || code == CAPITAL_N_TILDE;
        if (has_ink(code) != wanted) return false;
    }
    return true;
}
static_assert(coverage_is_exact(), "'!' to '~', ñ and Ñ have ink; every other code is a blank cell");

constexpr bool spacing_is_kept() {
    for (uint32 code = 0; code < 256; ++code)
        for (uint32 row = 0; row < GLYPH_ROWS; ++row) {
            bool edge_row = row < FONT_INK_FIRST_ROW || row >= FONT_INK_END_ROW;
            if (edge_row && glyph_row(code, row) != 0) return false;
            if (code != '%' && (glyph_row(code, row) & 0x01) != 0) return false;
        }
    return true;
}
static_assert(FONT_INK_FIRST_ROW == 1 && FONT_INK_END_ROW == 14);
static_assert(spacing_is_kept(), "rows 0, 14 and 15 and the rightmost column (except in '%') stay blank");

constexpr bool all_stand_on(const char *codes, uint32 top, uint32 bottom) {
    for (uint32 i = 0; codes[i] != 0; ++i) {
        uint32 code = static_cast<uint8>(codes[i]);
        if (top_row(code) != top || bottom_row(code) != bottom) return false;
    }
    return true;
}
static_assert(all_stand_on("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789bdfhikl", 3, 11),
              "capitals, digits and tall lower-case letters occupy rows 3 to 11");
static_assert(all_stand_on("acemnorsuvwxz", 6, 11), "short lower-case letters occupy rows 6 to 11");
static_assert(all_stand_on("gpqy", 6, 13) && all_stand_on("j", 3, 13), "descenders reach row 13");
static_assert(top_row('t') > 3 && top_row('t') < 6 && bottom_row('t') == 11, "t rises above the short letters, below the tall");
static_assert(all_stand_on("_", 13, 13), "the underscore is row 13");

constexpr bool glyph_is(uint32 code, const uint8 (&rows)[GLYPH_ROWS]) {
    for (uint32 row = 0; row < GLYPH_ROWS; ++row)
        if (glyph_row(code, row) != rows[row]) return false;
    return true;
}
constexpr uint8 CAPITAL_A[GLYPH_ROWS] = {0x00, 0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6,
                                         0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
constexpr uint8 SMALL_N_TILDE[GLYPH_ROWS] = {0x00, 0x00, 0x76, 0xDC, 0x00, 0x00, 0xDC, 0x66,
                                             0x66, 0x66, 0x66, 0x66, 0x00, 0x00, 0x00, 0x00};
static_assert(glyph_is('A', CAPITAL_A), "the capital A is fixed");
static_assert(glyph_is(N_TILDE, SMALL_N_TILDE) && glyph_is(CAPITAL_N_TILDE, SMALL_N_TILDE), "ñ is fixed, and Ñ shows it");

constexpr bool n_tilde_is_n_with_tilde() {
    for (uint32 row = 4; row < GLYPH_ROWS; ++row)
        if (glyph_row(N_TILDE, row) != glyph_row('n', row)) return false;
    return top_row(N_TILDE) == 2 && glyph_row(N_TILDE, 3) != 0;
}
static_assert(n_tilde_is_n_with_tilde(), "ñ is the n with its tilde on rows 2 and 3");

}  // namespace

// The table itself, byte for byte from the drawing: a freestanding build has no library
// template that expands a computed array into a plain C initialiser, so these macros do.
#define FONT_BYTES_16(i)                                                                        \
    FONT.bytes[(i) + 0], FONT.bytes[(i) + 1], FONT.bytes[(i) + 2], FONT.bytes[(i) + 3],          \
        FONT.bytes[(i) + 4], FONT.bytes[(i) + 5], FONT.bytes[(i) + 6], FONT.bytes[(i) + 7],      \
        FONT.bytes[(i) + 8], FONT.bytes[(i) + 9], FONT.bytes[(i) + 10], FONT.bytes[(i) + 11],    \
        FONT.bytes[(i) + 12], FONT.bytes[(i) + 13], FONT.bytes[(i) + 14], FONT.bytes[(i) + 15]
#define FONT_BYTES_256(i)                                                                       \
    FONT_BYTES_16((i) + 0x00), FONT_BYTES_16((i) + 0x10), FONT_BYTES_16((i) + 0x20),            \
        FONT_BYTES_16((i) + 0x30), FONT_BYTES_16((i) + 0x40), FONT_BYTES_16((i) + 0x50),        \
        FONT_BYTES_16((i) + 0x60), FONT_BYTES_16((i) + 0x70), FONT_BYTES_16((i) + 0x80),        \
        FONT_BYTES_16((i) + 0x90), FONT_BYTES_16((i) + 0xA0), FONT_BYTES_16((i) + 0xB0),        \
        FONT_BYTES_16((i) + 0xC0), FONT_BYTES_16((i) + 0xD0), FONT_BYTES_16((i) + 0xE0),        \
        FONT_BYTES_16((i) + 0xF0)

extern "C" const uint8 font[FONT_SIZE] = {
    FONT_BYTES_256(0x000), FONT_BYTES_256(0x100), FONT_BYTES_256(0x200), FONT_BYTES_256(0x300),
    FONT_BYTES_256(0x400), FONT_BYTES_256(0x500), FONT_BYTES_256(0x600), FONT_BYTES_256(0x700),
    FONT_BYTES_256(0x800), FONT_BYTES_256(0x900), FONT_BYTES_256(0xA00), FONT_BYTES_256(0xB00),
    FONT_BYTES_256(0xC00), FONT_BYTES_256(0xD00), FONT_BYTES_256(0xE00), FONT_BYTES_256(0xF00),
};
static_assert(sizeof font == 256 * GLYPH_ROWS);

#undef FONT_BYTES_256
#undef FONT_BYTES_16
// clang-format on
