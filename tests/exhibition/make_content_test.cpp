// make_content and say --narration as the build and an author run them on a content folder.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exhibition_fixture.hpp"
#include "png_codec.hpp"

namespace exhibition_test {
namespace {

// The line of `text` that `needle` starts on, counted from 1.
int line_of(const std::string& text, const std::string& needle) {
    const std::size_t at = text.find(needle);
    return at == std::string::npos ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// A small colour picture, so that the conversion has to scale, turn to grey and dither.
std::string photo_png() {
    const int width = 64, height = 40;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int value : {x * 4, y * 6, (x + y) * 2}) pixels.push_back(static_cast<std::uint8_t>(value));
    const std::vector<std::uint8_t> png = wallpaper::encode_png(width, height, 3, pixels);
    return {png.begin(), png.end()};
}

class MakeContent : public ExhibitionFixture {
protected:
    // On the small exhibition, whatever the museum's own names as pictures.
    void name_arbol_picture(const std::string& file) {
        write_small_exhibition();
        edit_manifest("[arbol]\n", "[arbol]\npicture = " + file + "\n");
    }
};

TEST_F(MakeContent, RefusesTextOutsideIso88591NamingFileLineAndColumnAndWritesNothing) {
    write(content() / "arbol_es.txt", "Aqu\xC3\xAD tenemos\nuna \xC5\x93uvre.\n");  // œ: not in ISO 8859-1
    const Outcome outcome = make_content();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find((content() / "arbol_es.txt").string() +
                               ":2:5: error: '\xC5\x93' (U+0153) is not in ISO 8859-1"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("left as it was"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(made_header()));
    EXPECT_FALSE(fs::exists(made_pictures()));
}

TEST_F(MakeContent, APictureOfTheContentIsWhatWallpaperMakesOfItAndSurvivesTheNextRun) {
    name_arbol_picture("photo.png");
    write(content() / "photo.png", photo_png());
    const Outcome made = make_content();
    ASSERT_EQ(made.status, 0) << made.err;

    const fs::path expected = scratch() / "wallpaper.bmp";
    const Outcome converted = run({WALLPAPER_PROGRAM, (content() / "photo.png").string(), expected.string()});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(contents(made_pictures() / "arbol.bmp"), contents(expected));
    for (const char* drawn : {"padrino.bmp", "picachu.bmp", "harry.bmp", "mapa.bmp"})
        EXPECT_EQ(contents(made_pictures() / drawn), contents(fs::path(KIOSK_DRAWN_PICTURES_DIR) / drawn)) << drawn;

    // Again, as the next build does: the content is read, never written, and the result is the same.
    const std::string photo = contents(content() / "photo.png");
    const auto header_time = fs::last_write_time(made_header());
    const Outcome again = make_content();
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(contents(content() / "photo.png"), photo);
    EXPECT_EQ(contents(made_pictures() / "arbol.bmp"), contents(expected));
    EXPECT_EQ(fs::last_write_time(made_header()), header_time) << "unchanged content leaves the firmware alone";
}

TEST_F(MakeContent, APictureThatCannotBeReadIsRefusedWhereTheManifestNamesIt) {
    name_arbol_picture("photo.png");
    write(content() / "photo.png", "this is no picture\n");
    const int line = line_of(contents(content() / "exhibition.txt"), "picture = photo.png");
    const Outcome outcome = make_content();
    EXPECT_EQ(outcome.status, 1);
    const std::string where = (content() / "exhibition.txt").string() + ":" + std::to_string(line) + ":11: error: ";
    EXPECT_NE(outcome.err.find(where), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("photo.png"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(made_header()));
}

TEST_F(MakeContent, WarnsAboutWhatVisitorsWouldHearOtherwiseAndStillMakesTheImage) {
    write(content() / "arbol_es.txt", "Un ping\xC3\xBCino.\n");
    const Outcome outcome = make_content();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("arbol_es.txt:1:8: warning: \"ping\xC3\xBCino\": the engine drops the \xC3\xBC"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("the engine says `pi n gi no`"), std::string::npos) << outcome.err;
}

TEST_F(MakeContent, WhatACuratorHeardAndKeptIsNoWarningUntilTheTextChanges) {
    write_small_exhibition();
    write(content() / "texto.txt", "toda\t\tla.\n");
    Outcome outcome = make_content();
    EXPECT_NE(outcome.err.find("texto.txt:1:5: warning: \"toda\xE2\x90\x89\xE2\x90\x89la\": the tab"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("'heard_es = ...' under [arbol]"), std::string::npos) << outcome.err;
    edit_manifest("welcome = texto.txt\n", "welcome = texto.txt\nwelcome_heard = to da la\n");
    edit_manifest("text_en = texto.txt\n", "text_en = texto.txt\nheard_es = to da la\nheard_en = to da la\n");
    outcome = make_content();
    EXPECT_EQ(outcome.err, "") << "each text's form heard and kept";
    write(content() / "texto.txt", "Hola.\n");
    outcome = make_content();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("'heard_es' lists `to da la`, and texto.txt no longer makes the engine say it"),
              std::string::npos)
        << outcome.err;
}

class SayNarration : public ExhibitionFixture {
protected:
    Outcome say(std::vector<std::string> args) {
        args.insert(args.begin(), SAY_PROGRAM);
        return run(args);
    }
};

TEST_F(SayNarration, SpeaksTheContentsTextAsTheKioskHoldsIt) {
    write(content() / "arbol_es.txt", "Se\xC3\xB1or M\xC3\xBCller, \xC2\xBFya vi\xC3\xB3 el ping\xC3\xBCino?\n");
    const Outcome narration = say({"--narration", "arbol_es", "--content", content().string(), "--ids"});
    const Outcome text = say({"--ids", "Se\xC3\xB1or M\xC3\xBCller, \xC2\xBFya vi\xC3\xB3 el ping\xC3\xBCino?"});
    ASSERT_EQ(narration.status, 0) << narration.err;
    EXPECT_EQ(narration.out, text.out);
    EXPECT_NE(narration.out.find("No 72"), std::string::npos) << "'ñ' read as one letter: " << narration.out;
    EXPECT_NE(narration.err.find("arbol_es.txt:1:30: warning"), std::string::npos)
        << "what the build says of its \xC3\xBC";
}

TEST_F(SayNarration, NamesTheNarrationsWhenTheNameIsWrong) {
    const Outcome outcome = say({"--narration", "arbol", "--content", content().string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("no narration 'arbol'"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("texto_presentacion, pikachu_es, pikachu_en, arbol_es"), std::string::npos)
        << outcome.err;
}

TEST_F(SayNarration, RefusesATextTheBuildWouldRefuse) {
    write(content() / "mapa_en.txt", "Spain \xE2\x80\x94 its provinces\n");
    const Outcome outcome = say({"--narration", "mapa_en", "--content", content().string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("mapa_en.txt:1:7: error: '\xE2\x80\x94' (U+2014)"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("write - instead"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace exhibition_test
