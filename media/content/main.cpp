// make_content: checks the exhibition of a content folder and turns it into what the board
// image holds: the texts and titles for the firmware, and the five pictures.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bank_file.hpp"
#include "bmp4_file.hpp"
#include "exhibition.hpp"
#include "firmware_header.hpp"
#include "picture_conversion.hpp"
#include "program_main.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* usage = R"(usage: make_content CONTENT_FOLDER --header FILE.h --pictures FOLDER --drawn FOLDER

Checks the exhibition in CONTENT_FOLDER (its exhibition.txt, texts and pictures) and makes
what the kiosk's image holds: FILE.h, the texts and titles as the firmware compiles them, and
in the --pictures FOLDER the five pictures, each converted as `wallpaper` converts it from the
picture the content names, or copied from the drawn default in the --drawn FOLDER.

Problems are printed as FILE:LINE:COLUMN: error: ... (or warning: ...). With any error nothing
is written.

Exit status: 0 done (warnings or not); 1 the content has errors or a file could not be
written; 2 the command is wrong.
)";

struct Options {
    fs::path content, header, pictures, drawn;
};

Options parse(const std::vector<std::string_view>& args) {
    Options options;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const auto value = [&](fs::path& into) {
            if (++k == args.size()) throw exhibition::UsageError{std::string(args[k - 1]) + " needs a value"};
            into = args[k];
        };
        if (args[k] == "--header") value(options.header);
        else if (args[k] == "--pictures") value(options.pictures);
        else if (args[k] == "--drawn") value(options.drawn);
        else if (args[k].starts_with("-")) throw exhibition::UsageError{"unknown option " + std::string(args[k])};
        else if (options.content.empty()) options.content = args[k];
        else throw exhibition::UsageError{"one CONTENT_FOLDER only"};
    }
    if (options.content.empty() || options.header.empty() || options.pictures.empty() || options.drawn.empty())
        throw exhibition::UsageError{"give the CONTENT_FOLDER, --header, --pictures and --drawn"};
    return options;
}

std::optional<std::vector<std::uint8_t>> contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The BMP file of each picture: its own picture converted, or the drawn default.
std::vector<std::vector<std::uint8_t>> make_pictures(const exhibition::Exhibition& exhibition, const fs::path& drawn,
                                                     exhibition::Diagnostics& diagnostics) {
    std::vector<std::vector<std::uint8_t>> files;
    for (const exhibition::Picture& picture : exhibition.pictures) {
        if (!picture.source) {
            const fs::path default_file = drawn / picture.bitmap_file;
            std::optional<std::vector<std::uint8_t>> bytes = contents(default_file);
            if (!bytes) throw std::runtime_error("cannot read the drawn picture " + default_file.string());
            files.push_back(std::move(*bytes));
            continue;
        }
        try {
            files.push_back(bmp4::encode(wallpaper::convert_picture(*picture.source).picture));
        } catch (const wallpaper::PictureError& error) {
            diagnostics.push_back({exhibition::Severity::error, picture.source_named_at,
                                   std::string(error.what()) + "; give a PNG or JPEG picture"});
        }
    }
    return files;
}

// Unchanged content leaves the header's time alone, and so the firmware is not compiled again.
void write_if_changed(const fs::path& file, const std::string& text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (contents(file) == bytes) return;
    syllables::write_file_atomically(file, bytes);
}

int run(const Options& options) {
    const exhibition::Exhibition exhibition = exhibition::load_exhibition(options.content);
    exhibition::Diagnostics diagnostics = exhibition.all_diagnostics();
    std::vector<std::vector<std::uint8_t>> pictures;
    if (!exhibition::has_errors(diagnostics)) pictures = make_pictures(exhibition, options.drawn, diagnostics);
    // The errors last, next to the line that says the build stops for them.
    std::stable_partition(diagnostics.begin(), diagnostics.end(),
                          [](const exhibition::Diagnostic& d) { return d.severity == exhibition::Severity::warning; });
    for (const exhibition::Diagnostic& diagnostic : diagnostics) std::cerr << exhibition::format(diagnostic) << '\n';
    if (exhibition::has_errors(diagnostics)) {
        std::cerr << "make_content: the exhibition in " << options.content.string()
                  << " has errors (above); the kiosk's image is left as it was\n";
        return 1;
    }
    if (options.header.has_parent_path()) fs::create_directories(options.header.parent_path());
    write_if_changed(options.header, exhibition::firmware_header(exhibition));
    fs::create_directories(options.pictures);
    for (std::size_t k = 0; k < pictures.size(); ++k)
        syllables::write_file_atomically(options.pictures / exhibition.pictures[k].bitmap_file, pictures[k]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return exhibition::program_main("make_content", usage, argc, argv,
                                    [](const auto& args) { return run(parse(args)); });
}
