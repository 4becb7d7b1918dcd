// The content report of the build's own exhibition: it opens as ordinary files, and its figures
// are what the emulated board plays.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "bank_layout.hpp"
#include "exhibition.hpp"
#include "exhibition_fixture.hpp"
#include "grey_raster.hpp"

namespace exhibition_test {
namespace {

struct CsvFigures {
    std::size_t units = 0, frames = 0;
    double seconds = 0;
};

CsvFigures figures_in_csv(const std::string& csv, const std::string& narration) {
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(narration + ",")) continue;
        CsvFigures figures;
        char comma;
        std::istringstream fields(line.substr(narration.size() + 1));
        fields >> figures.units >> comma >> figures.frames >> comma >> figures.seconds;
        return figures;
    }
    ADD_FAILURE() << "no line for " << narration << " in:\n" << csv;
    return {};
}

bool all_silent(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k)
        if (samples[k] != 0) return false;
    return true;
}

class ContentReport : public ExhibitionFixture {};

TEST_F(ContentReport, OpensAsFilesAndItsFiguresAreWhatTheBoardPlays) {
    const fs::path report = scratch() / "report";
    const Outcome made = run({CONTENT_REPORT_PROGRAM, "--content", KIOSK_CONTENT_DIR, "--image", KIOSK_IMAGE_DIR,
                              "--emulator", EMULATOR_PROGRAM, "--out", report.string()});
    ASSERT_EQ(made.status, 0) << made.err;

    const std::string page = contents(report / "index.html");
    const exhibition::Exhibition shipped = exhibition::load_exhibition(KIOSK_CONTENT_DIR);
    for (const exhibition::Narration* n : shipped.narrations()) {
        SCOPED_TRACE(n->name);
        EXPECT_NE(page.find("id=\"" + n->name + "\""), std::string::npos);
        EXPECT_FALSE(wav_samples(report / "sounds" / (n->name + ".wav")).empty());
        EXPECT_GT(content_report::GreyRaster::read_png(report / "waveforms" / (n->name + ".png")).width(), 320);
    }
    const content_report::GreyRaster sheet = content_report::GreyRaster::read_png(report / "contact_sheet.png");
    EXPECT_GT(sheet.width(), 3 * 320);
    EXPECT_GT(sheet.height(), 3 * 240) << "three rows: the menus, then the five pictures";
    const std::string listed = "3 - " + exhibition::to_utf8(shipped.pictures[2].console_title.bytes) + ": Mostrando";
    EXPECT_NE(page.find(listed), std::string::npos) << "the console's list: " << listed;

    // The board, told to show picture 1 in Spanish, plays the welcome, then silence, then
    // exactly the report's sound of pikachu_es, then silence: so its figures are the board's.
    const fs::path audio = scratch() / "board.wav";
    const Outcome board =
        run_board(fs::path(KIOSK_IMAGE_DIR) / "kiosk.elf", scratch(),
                  "until-quiet 1500ms\npress 0\nwait 500ms\npress 0\nuntil-quiet 1500ms\nquit\n", audio);
    ASSERT_EQ(board.status, 0) << board.err;
    const std::vector<std::int16_t> played = wav_samples(audio);
    const std::vector<std::int16_t> welcome = wav_samples(report / "sounds" / "texto_presentacion.wav");
    const std::vector<std::int16_t> narration = wav_samples(report / "sounds" / "pikachu_es.wav");
    const std::size_t welcome_at = find_samples(played, welcome);
    ASSERT_NE(welcome_at, std::string::npos) << "the welcome, as the report has it";
    const std::size_t narration_at = find_samples(played, narration, welcome_at + welcome.size());
    ASSERT_NE(narration_at, std::string::npos) << "pikachu_es, as the report has it";
    EXPECT_TRUE(all_silent(played, 0, welcome_at));
    EXPECT_TRUE(all_silent(played, welcome_at + welcome.size(), narration_at));
    EXPECT_TRUE(all_silent(played, narration_at + narration.size(), played.size())) << "nothing played after it";

    const CsvFigures figures = figures_in_csv(contents(report / "narrations.csv"), "pikachu_es");
    const std::size_t board_frames = narration.size() / 2;
    EXPECT_EQ(figures.frames, board_frames);
    EXPECT_NEAR(figures.seconds * syllables::sample_rate, static_cast<double>(board_frames), 1.0)
        << "the duration, within one frame";
}

}  // namespace
}  // namespace exhibition_test
