// say: what the kiosk says for a narration text, with the board's own speech engine: the units
// it plays, or the sound of them from a syllable bank.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "bank_file.hpp"
#include "bank_layout.hpp"
#include "exhibition.hpp"
#include "rendering.hpp"
#include "sintesisVoz.h"
#include "spoken_units.hpp"
#include "text_encoding.hpp"
#include "wav_format.hpp"

namespace {

constexpr const char* usage = R"(usage: say [OPTIONS] [TEXT...]

Speaks TEXT (UTF-8; several words are joined by spaces) the way the kiosk does; without
TEXT or --file it reads the text from standard input.

  --ids           print the units the kiosk plays, one per line: name and number ("ma 59");
                  the default when -o is not given
  -o FILE.wav     render the text into FILE.wav (16-bit stereo, 15625 Hz)
  --bank FILE     the syllable bank to render with
                  (default: build/image/syllables.bin, next to this program)
  --file F        read the text from the file F instead ("-": standard input)
  --narration NAME
                  speak the kiosk's own text NAME (texto_presentacion, pikachu_es, ...,
                  padrino_en) from the content folder, as the build puts it in the image
  --content DIR   the content folder of --narration (default: the one this say was built
                  with, )" KIOSK_CONTENT_DIR R"()
  --latin1        the text is ISO 8859-1 already, byte for byte
  --help          this text
)";

struct Options {
    std::optional<std::string> text;
    std::optional<std::filesystem::path> file;
    std::optional<std::string> narration;
    std::filesystem::path content = KIOSK_CONTENT_DIR;
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> bank;
    bool ids = false;
    bool latin1 = false;
    bool help = false;
};

struct UsageError {
    std::string message;
};

Options parse(const std::vector<std::string_view>& args) {
    Options options;
    std::vector<std::string_view> words;
    const auto value_of = [&](std::size_t& k) {
        if (k + 1 == args.size()) throw UsageError{std::string(args[k]) + " needs a value"};
        return std::string(args[++k]);
    };
    bool only_words = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string_view arg = args[k];
        if (only_words || !arg.starts_with("-") || arg == "-") words.push_back(arg);
        else if (arg == "--") only_words = true;
        else if (arg == "--ids") options.ids = true;
        else if (arg == "--latin1") options.latin1 = true;
        else if (arg == "--help" || arg == "-h") options.help = true;
        else if (arg == "-o") options.output = value_of(k);
        else if (arg == "--bank") options.bank = value_of(k);
        else if (arg == "--file") options.file = value_of(k);
        else if (arg == "--narration") options.narration = value_of(k);
        else if (arg == "--content") options.content = value_of(k);
        else throw UsageError{"unknown option " + std::string(arg)};
    }
    if (!words.empty()) {
        std::string text;
        for (std::string_view word : words) text += (text.empty() ? "" : " ") + std::string(word);
        options.text = text;
    }
    if (options.help) return options;
    if (options.text && options.file) throw UsageError{"give the text or --file, not both"};
    if (options.narration && (options.text || options.file))
        throw UsageError{"--narration speaks the kiosk's own text: give no other text or --file with it"};
    if (options.latin1 && options.narration) throw UsageError{"--latin1 is for a text or --file, not --narration"};
    if (!options.text && !options.file && !options.narration) options.file = "-";
    if (options.bank && !options.output) throw UsageError{"--bank is only used with -o FILE.wav"};
    if (!options.output) options.ids = true;
    return options;
}

std::string read_text(const std::filesystem::path& file) {
    if (file == "-") {
        if (::isatty(0)) std::cerr << "say: reading the text from the terminal; end it with Ctrl-D\n";
        return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot open the text file");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path default_bank() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path("build/bin") : self.parent_path()) / ".." / "image" / "syllables.bin";
}

// The narration as the build checks it and puts it in the image, with what the build would say
// about it.
std::string narration_text(const std::filesystem::path& content, const std::string& name) {
    const exhibition::Exhibition exhibition = exhibition::load_exhibition(content);
    const exhibition::Narration* narration = exhibition.narration(name);
    if (narration == nullptr) {
        for (const exhibition::Diagnostic& d : exhibition.diagnostics)
            if (d.severity == exhibition::Severity::error) std::cerr << exhibition::format(d) << '\n';
        std::string names;
        for (const exhibition::Narration* n : exhibition.narrations())
            if (!n->name.empty()) names += (names.empty() ? "" : ", ") + n->name;
        throw std::runtime_error("no narration '" + name + "' in " + content.string() +
                                 (names.empty() ? std::string() : "; its narrations are " + names));
    }
    for (const exhibition::Diagnostic& d : narration->diagnostics) std::cerr << exhibition::format(d) << '\n';
    if (exhibition::has_errors(narration->diagnostics))
        throw std::runtime_error(name + " has errors (above): the build would refuse it");
    return narration->text.bytes;
}

int run(const Options& options) {
    std::string text;
    if (options.narration) {
        text = narration_text(options.content, *options.narration);
    } else {
        text = options.text ? *options.text : read_text(*options.file);
        if (!options.latin1) text = say::utf8_to_latin1(text);
    }
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        throw std::runtime_error("the text holds a NUL byte at offset " + std::to_string(nul) +
                                 ", where the kiosk's text would end: remove it");

    const std::vector<std::size_t> units = syllables::units_spoken(text);
    const std::size_t whole = syllables::units_of_whole_text(text).size();
    if (units.size() < whole)
        std::cerr << "say: warning: the kiosk speaks only the first " << units.size() << " of the " << whole
                  << " units of this text: its buffers hold " << TXT_MAXLEN - 1
                  << " characters, before and after the phonetic rewriting (digits grow into words)\n";

    if (options.ids)
        for (std::size_t unit : units) std::cout << syllables::units[unit].name << ' ' << unit << '\n';

    if (options.output) {
        const std::filesystem::path bank_file = options.bank ? *options.bank : default_bank();
        const syllables::Bytes bank = syllables::read_bank(bank_file);
        const say::Rendering rendering = say::render(units, bank);
        for (const std::string& warning : rendering.warnings) std::cerr << "say: warning: " << warning << '\n';
        syllables::write_file_atomically(*options.output,
                                         syllables::encode_wav(rendering.frames, syllables::sample_rate));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(std::vector<std::string_view>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << usage;
            return 0;
        }
        return run(options);
    } catch (const UsageError& error) {
        std::cerr << "say: " << error.message << "\n\n" << usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "say: " << error.what() << '\n';
        return 1;
    }
}
