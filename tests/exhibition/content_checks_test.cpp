// The content checks on small folders: each thing the kiosk cannot hold is refused, and each
// thing it would quietly drop is warned about, at the file, line and column where it is written.
#include <algorithm>
#include <sstream>
#include <string>

#include "diagnostics.hpp"
#include "exhibition.hpp"
#include "exhibition_fixture.hpp"
#include "firmware_header.hpp"

namespace exhibition_test {
namespace {

using exhibition::Severity;

std::string listed(const exhibition::Diagnostics& diagnostics) {
    std::ostringstream text;
    for (const exhibition::Diagnostic& d : diagnostics) text << "\n  " << exhibition::format(d);
    return text.str();
}

struct Expected {
    Severity severity;
    const char* file;
    int line, column;
    const char* says;  // a part of the message
};

class ContentChecks : public ExhibitionFixture {
protected:
    void SetUp() override {
        ExhibitionFixture::SetUp();
        write_small_exhibition();
    }
    exhibition::Diagnostics diagnostics() const { return exhibition::load_exhibition(content()).all_diagnostics(); }

    void expect_diagnostic(const Expected& e) const {
        const exhibition::Diagnostics found = diagnostics();
        const bool present = std::any_of(found.begin(), found.end(), [&](const exhibition::Diagnostic& d) {
            return d.severity == e.severity && d.where.file == content() / e.file && d.where.line == e.line &&
                   d.where.column == e.column && d.message.find(e.says) != std::string::npos;
        });
        EXPECT_TRUE(present) << "expected " << (e.severity == Severity::error ? "an error" : "a warning") << " at "
                             << e.file << ':' << e.line << ':' << e.column << " saying \"" << e.says
                             << "\"; found:" << listed(found);
    }
};

TEST_F(ContentChecks, TheSmallExhibitionIsFine) { EXPECT_TRUE(diagnostics().empty()) << listed(diagnostics()); }

struct TextCase {
    const char* what;
    std::string text;  // the bytes of texto.txt
    Expected expected;
};
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.what; }

class TextChecks : public ContentChecks, public testing::WithParamInterface<TextCase> {};

TEST_P(TextChecks, SayWhereTheProblemIs) {
    write(content() / "texto.txt", GetParam().text);
    expect_diagnostic(GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextChecks,
    testing::Values(
        TextCase{"a character outside ISO 8859-1",
                 "Hola\nun \xC5\x91 m\xC3\xA1s",
                 {Severity::error, "texto.txt", 2, 4, "U+0151"}},
        TextCase{"a typographic quote, with what to type instead",
                 "Dijo \xE2\x80\x9Cs\xC3\xAD\xE2\x80\x9D",
                 {Severity::error, "texto.txt", 1, 6, "write \" instead"}},
        TextCase{
            "a NUL, which would end the text", std::string("ab\0c", 4), {Severity::error, "texto.txt", 1, 3, "NUL"}},
        TextCase{"a file saved as ISO 8859-1",
                 "Espa\xF1"
                 "a",
                 {Severity::error, "texto.txt", 1, 5, "save the file as UTF-8"}},
        TextCase{"a text longer than the engine's buffers",
                 std::string(2000, 'a'),
                 {Severity::error, "texto.txt", 1, 2000, "holds 1999"}},
        TextCase{"a text whose phonetic form outgrows the buffers",
                 std::string(400, '4'),
                 {Severity::error, "texto.txt", 1, 334, "rewrites this text into 2400 letters"}},
        TextCase{"a \xC3\xBC the engine drops",
                 "El ping\xC3\xBCino.",
                 {Severity::warning, "texto.txt", 1, 8, "`pi n gi no`"}},
        TextCase{"tabs that join two words",
                 "toda\t\tla familia",
                 {Severity::warning, "texto.txt", 1, 5, "joins the words"}},
        TextCase{"a line break inside the text", "uno\ndos\n", {Severity::warning, "texto.txt", 1, 4, "line break"}},
        TextCase{"a capital \xC3\x9C, which is not folded",
                 "PING\xC3\x9CINO",
                 {Severity::warning, "texto.txt", 1, 5, "U+00DC"}},
        TextCase{"a number, read digit by digit",
                 "Tiene 24 a\xC3\xB1os.",
                 {Severity::warning, "texto.txt", 1, 7, "`Do s ku a tro`"}},
        TextCase{"a text that says nothing", "\xC2\xA1!", {Severity::warning, "texto.txt", 0, 0, "says nothing"}}));

// What the engine does not speak but changes nothing a visitor hears is no warning: signs
// before or after a word, tabs beside a space, a hyphen inside a word, a lone digit.
TEST_F(ContentChecks, SignsThatChangeNothingHeardAreNoWarning) {
    for (const char* text : {"\xC2\xBFQu\xC3\xA9 tal?", "\xC2\xA1Hola! \"S\xC3\xAD\", dijo (dos veces).",
                             "museo.\t\t Sin", "por \t\tun", "franco-alem\xC3\xA1n", "hace 2 a\xC3\xB1os"}) {
        write(content() / "texto.txt", text);
        EXPECT_TRUE(diagnostics().empty()) << text << listed(diagnostics());
    }
}

struct KeptText {
    const char* what;
    std::string file;
    std::string latin1;  // what the kiosk holds
};
void PrintTo(const KeptText& c, std::ostream* out) { *out << c.what; }

class KeptTexts : public ContentChecks, public testing::WithParamInterface<KeptText> {};

TEST_P(KeptTexts, AreTheBytesTheKioskHolds) {
    write(content() / "texto.txt", GetParam().file);
    const exhibition::Exhibition loaded = exhibition::load_exhibition(content());
    EXPECT_FALSE(exhibition::has_errors(loaded.all_diagnostics())) << listed(loaded.all_diagnostics());
    EXPECT_EQ(loaded.narration("pikachu_es")->text.bytes, GetParam().latin1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KeptTexts,
    testing::Values(KeptText{"the editor's final line break is not part of it", "Hola.\n", "Hola."},
                    KeptText{"nor is a final CR LF", "Hola.\r\n", "Hola."},
                    KeptText{"only one final line break is taken", "Hola.\n\n", "Hola.\n"},
                    KeptText{"a byte-order mark is not part of it", "\xEF\xBB\xBFHola.", "Hola."},
                    KeptText{"accents, \xC3\xB1, \xC3\xBC, \xC2\xBF and \xC2\xA1 become single bytes",
                             "\xC2\xBFMa\xC3\xB1"
                             "ana? \xC2\xA1Ping\xC3\xBCino!\tS\xC3\xAD",
                             "\xBFMa\xF1"
                             "ana? \xA1Ping\xFCino!\tS\xED"},
                    KeptText{"the longest text the kiosk holds", std::string(1999, 'a'), std::string(1999, 'a')}));

struct ManifestCase {
    const char* what;
    std::string from, to;  // the edit of the small manifest
    Expected expected;
};
void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.what; }

class ManifestChecks : public ContentChecks, public testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestChecks, SayWhereTheProblemIs) {
    edit_manifest(GetParam().from, GetParam().to);
    expect_diagnostic(GetParam().expected);
}

// Line 3 is picture 1's title_es, line 9 picture 2's; line 7 is picture 1's text_en.
INSTANTIATE_TEST_SUITE_P(
    Manifest, ManifestChecks,
    testing::Values(
        ManifestCase{"a title as wide as its row",
                     "[arbol]\ntitle_es = T",
                     "[arbol]\ntitle_es = " + std::string(34, 'x'),
                     {Severity::error, "exhibition.txt", 9, 12 + 33, "room for 33"}},
        ManifestCase{"a character the font cannot draw",
                     "[arbol]\ntitle_es = T",
                     "[arbol]\ntitle_es = \xC3\x81rbol",
                     {Severity::warning, "exhibition.txt", 9, 12, "no glyph for '\xC3\x81'"}},
        ManifestCase{"a title outside ISO 8859-1",
                     "[arbol]\ntitle_es = T",
                     "[arbol]\ntitle_es = Tr\xC4\x93",
                     {Severity::error, "exhibition.txt", 9, 14, "U+0113"}},
        ManifestCase{"an empty title",
                     "[arbol]\ntitle_es = T",
                     "[arbol]\ntitle_es =",
                     {Severity::error, "exhibition.txt", 9, 11, "the title is empty"}},
        ManifestCase{"an unknown key",
                     "[arbol]\ntitle_es = T",
                     "[arbol]\ntitle = T\ntitle_es = T",
                     {Severity::error, "exhibition.txt", 9, 1, "a picture has no 'title'"}},
        ManifestCase{"a missing key",
                     "[arbol]\ntitle_es = T\n",
                     "[arbol]\n",
                     {Severity::error, "exhibition.txt", 8, 2, "[arbol] has no 'title_es"}},
        ManifestCase{"a key given twice",
                     "[arbol]\ntitle_es = T",
                     "[arbol]\ntitle_es = T\ntitle_es = U",
                     {Severity::error, "exhibition.txt", 10, 1, "given twice"}},
        ManifestCase{"an unknown picture",
                     "[arbol]",
                     "[arbolito]",
                     {Severity::error, "exhibition.txt", 8, 2, "no picture 'arbolito'"}},
        ManifestCase{
            "a picture left out", "[arbol]", "[arbolito]", {Severity::error, "exhibition.txt", 0, 0, "no [arbol]"}},
        ManifestCase{"a line that is no 'key = value'",
                     "[arbol]\ntitle_es = T",
                     "[arbol]\ntitle_es T",
                     {Severity::error, "exhibition.txt", 9, 1, "expected 'key = value'"}},
        ManifestCase{"a text file that is not there",
                     "text_en = texto.txt\n[arbol]",
                     "text_en = text.txt\n[arbol]",
                     {Severity::error, "exhibition.txt", 7, 11, "no file 'text.txt'"}},
        ManifestCase{"a picture outside the folder",
                     "[arbol]\n",
                     "[arbol]\npicture = ../photo.png\n",
                     {Severity::error, "exhibition.txt", 9, 11, "outside the content folder"}},
        ManifestCase{"a picture that is not there",
                     "[arbol]\n",
                     "[arbol]\npicture = photo.png\n",
                     {Severity::error, "exhibition.txt", 9, 11, "no file 'photo.png'"}},
        ManifestCase{
            "no welcome", "welcome = texto.txt\n", "", {Severity::error, "exhibition.txt", 0, 0, "welcome = FILE"}}));

TEST_F(ContentChecks, ATitleThatFillsItsRowExactlyIsFine) {
    edit_manifest("[arbol]\ntitle_es = T", "[arbol]\ntitle_es = " + std::string(33, 'x'));
    EXPECT_TRUE(diagnostics().empty()) << listed(diagnostics());
}

struct Literal {
    std::string latin1, literal;
};

TEST(FirmwareHeader, WritesEachByteAsTheCompilerReadsItBack) {
    const Literal cases[] = {
        {"", "\"\""},
        {"plain text, with 'quotes'", "\"plain text, with 'quotes'\""},
        {"\"\\", "\"\\\"\\\\\""},
        {"toda\t\tla", "\"toda\\t\\tla\""},
        // A letter after an escape would join it ("\xF1a" is one character): the literal ends.
        {"a\xF1"
         "a",
         "\"a\\xF1\" \"a\""},
        {"pok\xE9", "\"pok\\xE9\""},
        {"\n\x01\x7F", "\"\\x0A\" \"\\x01\" \"\\x7F\""},
    };
    for (const Literal& c : cases) EXPECT_EQ(exhibition::c_string_literal(c.latin1), c.literal);
}

}  // namespace
}  // namespace exhibition_test
