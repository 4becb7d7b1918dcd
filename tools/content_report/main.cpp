// content_report: the exhibition as curators check it before it reaches a board: each
// narration's duration, units, sound and waveform, and the kiosk's screens from the image.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bank_file.hpp"
#include "bank_layout.hpp"
#include "exhibition.hpp"
#include "kiosk_screens.hpp"
#include "narration_figures.hpp"
#include "program_main.hpp"
#include "report_page.hpp"
#include "wav_format.hpp"
#include "waveform_picture.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* usage = R"(usage: content_report --content FOLDER --image FOLDER --emulator PROGRAM --out FOLDER

Writes into the --out FOLDER a report on the exhibition of the --content FOLDER, as the image
of the --image FOLDER (kiosk.elf, its manifest, pictures and syllable bank) presents it:
index.html; per narration its sound (sounds/NAME.wav) and waveform with its units
(waveforms/NAME.png); the kiosk's screens run on the emulated board PROGRAM (screens/, and
contact_sheet.png); narrations.csv with each narration's figures.

Exit status: 0 done; 1 the content has errors, or a run or a file failed; 2 the command is wrong.
)";

struct Options {
    fs::path content, image, emulator, out;
};

Options parse(const std::vector<std::string_view>& args) {
    Options options;
    for (std::size_t k = 0; k < args.size(); ++k) {
        fs::path* into = args[k] == "--content"    ? &options.content
                         : args[k] == "--image"    ? &options.image
                         : args[k] == "--emulator" ? &options.emulator
                         : args[k] == "--out"      ? &options.out
                                                   : nullptr;
        if (into == nullptr) throw exhibition::UsageError{"unknown argument " + std::string(args[k])};
        if (++k == args.size()) throw exhibition::UsageError{std::string(args[k - 1]) + " needs a value"};
        *into = fs::absolute(args[k]);
    }
    if (options.content.empty() || options.image.empty() || options.emulator.empty() || options.out.empty())
        throw exhibition::UsageError{"give --content, --image, --emulator and --out"};
    return options;
}

int run(const Options& options) {
    const exhibition::Exhibition exhibition = exhibition::load_exhibition(options.content);
    if (exhibition::has_errors(exhibition.all_diagnostics())) {
        for (const exhibition::Diagnostic& d : exhibition.all_diagnostics()) std::cerr << exhibition::format(d) << '\n';
        std::cerr << "content_report: the exhibition has errors (above); make refuses it too\n";
        return 1;
    }
    const syllables::Bytes bank = syllables::read_bank(options.image / "syllables.bin");

    fs::create_directories(options.out / "sounds");
    fs::create_directories(options.out / "waveforms");
    std::vector<content_report::NarrationFigures> narrations;
    for (const exhibition::Narration* narration : exhibition.narrations()) {
        content_report::NarrationFigures figures = content_report::figures_of(*narration, bank);
        syllables::write_file_atomically(options.out / content_report::sound_file(*narration),
                                         syllables::encode_wav(figures.samples, syllables::sample_rate));
        content_report::waveform_picture(figures).write_png(options.out / content_report::waveform_file(*narration));
        narrations.push_back(std::move(figures));
    }

    // A narration has ended once the board has been silent for longer than any pause inside one.
    std::size_t longest_silence = 0;
    for (const content_report::NarrationFigures& n : narrations)
        longest_silence = std::max(longest_silence, n.longest_silence);
    const content_report::BoardRun board{
        options.emulator, options.image / "kiosk.elf",
        static_cast<int>(std::ceil(1000.0 * longest_silence / syllables::sample_rate)) + 300};
    const content_report::KioskScreens screens = content_report::record_screens(board, options.out / "screens");
    content_report::contact_sheet(screens, exhibition).write_png(options.out / content_report::contact_sheet_file);

    const std::string page = content_report::index_page(exhibition, narrations, screens);
    syllables::write_file_atomically(options.out / "index.html", std::vector<std::uint8_t>(page.begin(), page.end()));
    const std::string csv = content_report::narrations_csv(narrations);
    syllables::write_file_atomically(options.out / "narrations.csv", std::vector<std::uint8_t>(csv.begin(), csv.end()));
    std::cout << "The content report: " << (options.out / "index.html").string() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return exhibition::program_main("content_report", usage, argc, argv,
                                    [](const auto& args) { return run(parse(args)); });
}
