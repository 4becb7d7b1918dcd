// Text on the real image: the two glyphs the kiosk's font must have exactly, opaque cells,
// double size, strings and their clipping, and numbers in decimal and hexadecimal.
#include "display_fixture.hpp"

using namespace boardtest;

namespace {

constexpr std::uint8_t CAPITAL_A[16] = {0x00, 0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6,
                                        0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
constexpr std::uint8_t SMALL_N_TILDE[16] = {0x00, 0x00, 0x76, 0xDC, 0x00, 0x00, 0xDC, 0x66,
                                            0x66, 0x66, 0x66, 0x66, 0x00, 0x00, 0x00, 0x00};

// The tests below draw through the firmware's own text calls, then compare either packed cell bits
// or a whole screen held in the fixture's expected picture. Both helpers pack a row the same way,
// leftmost column in the highest bit, so their vectors can be compared directly.
class FontTest : public DisplayTest {
protected:
    // The cell at (x, y) as rows of bits, read back from the buffer: ink is any non-white pixel.
    std::vector<std::uint32_t> cell_rows(const Levels& screen, int x, int y, int scale) {
        // At scale 1 column 0 sets bit 7 of a row; at scale 2 it sets bit 15. A wrong grey still
        // counts as ink here, so the colour needs a check of its own.
        std::vector<std::uint32_t> rows;
        for (int row = 0; row < 16 * scale; ++row) {
            std::uint32_t bits = 0;
            for (int column = 0; column < 8 * scale; ++column)
                if (at(screen, x + column, y + row) != WHITE) bits |= 1u << (8 * scale - 1 - column);
            rows.push_back(bits);
        }
        return rows;
    }
    // Builds what cell_rows should return for a glyph by repeating each font pixel scale times
    // both ways. At scale 2, rows 6 and 7 both read byte 3, and columns 6 and 7 both test mask
    // 0x10.
    static std::vector<std::uint32_t> glyph(const std::uint8_t (&bytes)[16], int scale) {
        std::vector<std::uint32_t> rows;
        for (int row = 0; row < 16 * scale; ++row) {
            std::uint32_t bits = 0;
            for (int column = 0; column < 8 * scale; ++column)
                if (bytes[row / scale] & (0x80 >> (column / scale))) bits |= 1u << (8 * scale - 1 - column);
            rows.push_back(bits);
        }
        return rows;
    }
};

TEST_F(FontTest, TheGivenGlyphsDrawTheirRowsInOpaqueCells) {
    static const std::uint8_t kBlank[16] = {};
    struct Case {
        const char* what;
        std::uint32_t code;
        // A reference to the whole array keeps its length of 16 in the type, which glyph()
        // requires, so a table of another size does not compile.
        const std::uint8_t (&rows)[16];
    };
    const Case cases[] = {
        {"A", 'A', CAPITAL_A},  {"ñ", 0xF1, SMALL_N_TILDE},       {"Ñ shows ñ", 0xD1, SMALL_N_TILDE},
        {"space", ' ', kBlank}, {"á has no glyph", 0xE1, kBlank}, {"tab", '\t', kBlank},
        {"DEL", 0x7F, kBlank},
    };
    for (const Case& c : cases) {
        fill_buffer(0xFF);  // black: every pixel of the cell must be written
        call("lcd_putchar", {8, 16, DARKGRAY, c.code});
        Levels screen = in_buffer();
        EXPECT_EQ(cell_rows(screen, 8, 16, 1), glyph(c.rows, 1)) << c.what;
        // cell_rows takes any non-white level as ink, so this pass is what fails if the glyph is
        // drawn in a colour other than DARKGRAY, or if a pixel keeps the black fill.
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 8; ++column) {
                std::uint8_t level = at(screen, 8 + column, 16 + row);
                ASSERT_TRUE(level == WHITE || level == DARKGRAY)
                    << c.what << ": ink in the caller's colour, paper white";
            }
        // The cell covers x 8 to 15 and y 16 to 31. These three pixels lie just outside it and
        // must keep the black of the fill.
        EXPECT_EQ(at(screen, 7, 16), BLACK) << c.what << ": nothing left of the cell";
        EXPECT_EQ(at(screen, 16, 31), BLACK) << c.what << ": nothing right of the cell";
        EXPECT_EQ(at(screen, 8, 32), BLACK) << c.what << ": nothing below the cell";
    }

    // The checks so far read the buffer; this part looks at the panel's picture after lcd_on. Row
    // 3 of the glyph is 0x10, which is column 3 alone, and row 8 is 0xFE, columns 0 to 6.
    call("lcd_clear");
    call("lcd_putchar", {0, 0, BLACK, 'A'});
    call("lcd_on");
    emu::Picture panel = board->panel();
    for (int x = 0; x < 8; ++x) EXPECT_EQ(panel.level(x, 3), x == 3 ? BLACK : WHITE) << "row 3, column " << x;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(panel.level(x, 8), x <= 6 ? BLACK : WHITE) << "row 8, column " << x;
    for (int y : {0, 1, 2, 12, 13, 14, 15})
        for (int x = 0; x < 8; ++x) EXPECT_EQ(panel.level(x, y), WHITE) << "row " << y;
}

TEST_F(FontTest, DoubleSizeDrawsEachFontPixelAsATwoByTwoBlock) {
    fill_buffer(0xFF);
    call("lcd_putchar_x2", {0, 0, BLACK, 'A'});
    call("lcd_putchar_x2", {16, 0, BLACK, 0xF1});
    Levels screen = in_buffer();
    EXPECT_EQ(cell_rows(screen, 0, 0, 2), glyph(CAPITAL_A, 2));
    EXPECT_EQ(cell_rows(screen, 16, 0, 2), glyph(SMALL_N_TILDE, 2));
    // Row 3 of the A has its single pixel in column 3, which doubles to x and y 6 to 7. The
    // neighbours at x 5 and x 8 come from columns 2 and 4 and stay paper.
    for (auto [x, y] : {std::pair{6, 6}, {7, 6}, {6, 7}, {7, 7}}) EXPECT_EQ(at(screen, x, y), BLACK) << x << ", " << y;
    EXPECT_EQ(at(screen, 5, 6), WHITE);
    EXPECT_EQ(at(screen, 8, 7), WHITE);
    EXPECT_EQ(at(screen, 0, 32), BLACK) << "the cell is 32 rows";
}

TEST_F(FontTest, StringsAdvanceACellAtATimeAndStopAtTheRightEdge) {
    call("lcd_clear");
    call("lcd_puts", {100, 20, BLACK, scratch_string("AB")});
    call("lcd_puts_x2", {100, 40, BLACK, scratch_string("AB")});
    call("lcd_puts", {0, 100, BLACK, scratch_string("")});
    // Off the right edge: the visible columns of 'W', nothing of 'X', nothing wrapped.
    call("lcd_puts", {316, 200, BLACK, scratch_string("WX")});
    // 8192 cells later a 16-bit x is back at 0: a 'B' there would land over the first 'A'.
    std::string long_text(8192, 'A');
    long_text += 'B';
    call("lcd_puts", {0, 220, BLACK, scratch_string(long_text)});

    // A cell is 8 pixels wide, so the B falls at 108, and at 116 in double size. From 316 just
    // four columns of the W fit before 320. The empty string has no line here, so a pixel drawn
    // for it would show up as a difference.
    expected.text(100, 20, BLACK, "AB");
    expected.text(100, 40, BLACK, "AB", 2);
    expected.text(316, 200, BLACK, "W");
    // 320 / 8 gives the 40 cells that fit; the other 8152 letters A and the B must leave no trace.
    for (int x = 0; x < 320; x += 8) expected.text(x, 220, BLACK, "A");
    EXPECT_EQ(differences(in_buffer(), expected.levels), "");
}

TEST_F(FontTest, NumbersDrawTheirDigitsWithoutPaddingOrPrefix) {
    struct Case {
        const char* operation;
        std::uint32_t value;
        const char* text;
        int scale;
    };
    // Values travel as 32-bit register arguments, so negatives are cast to unsigned. The smallest
    // int is the hard case, as its positive counterpart does not fit in an int. It is spelled as a
    // subtraction because 2147483648 is not an int literal either.
    const Case cases[] = {
        {"lcd_putint", 0, "0", 1},
        {"lcd_putint", 2147483647, "2147483647", 1},
        {"lcd_putint", static_cast<std::uint32_t>(-2147483647 - 1), "-2147483648", 1},
        {"lcd_putint", static_cast<std::uint32_t>(-10), "-10", 1},
        {"lcd_putint", static_cast<std::uint32_t>(-5), "-5", 1},
        {"lcd_puthex", 0, "0", 1},
        {"lcd_puthex", 0xFFFFFFFF, "ffffffff", 1},
        {"lcd_puthex", 16, "10", 1},
        {"lcd_puthex", 255, "ff", 1},
        {"lcd_puthex", 0x1A2B, "1a2b", 1},
        {"lcd_putint_x2", static_cast<std::uint32_t>(-2147483647 - 1), "-2147483648", 2},
        {"lcd_putint_x2", 7, "7", 2},
        {"lcd_puthex_x2", 0xABCDEF, "abcdef", 2},
    };
    for (const Case& c : cases) {
        call("lcd_clear");
        call(c.operation, {4, 8, BLACK, c.value});
        // A new expected screen for each case, since text adds to what is already drawn. The
        // fixture's own one lends its font and stays unused until the last step below.
        ExpectedScreen want;
        want.font = expected.font;
        want.text(4, 8, BLACK, c.text, c.scale);
        EXPECT_EQ(differences(in_buffer(), want.levels), "") << c.operation << "(" << c.text << ")";
    }

    // Each operation writes only the bytes of its current text: a shorter number leaves the
    // rest of the screen as it was.
    call("lcd_clear");
    // The first number fills eleven cells, minus sign included. The 7 then replaces the minus sign
    // alone, and the ten digits after it remain, which gives 72147483648.
    call("lcd_putint", {4, 8, BLACK, static_cast<std::uint32_t>(-2147483647 - 1)});
    call("lcd_putint", {4, 8, BLACK, 7});
    expected.text(4, 8, BLACK, "72147483648");
    EXPECT_EQ(differences(in_buffer(), expected.levels), "");
}

}  // namespace
