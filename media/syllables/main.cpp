// make_syllable_bank: writes the syllable bank the loader places at SYLLABLE_BANK_BASE, either
// synthesised with espeak-ng or packed from a folder of one's own recordings.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bank_file.hpp"
#include "bank_layout.hpp"
#include "conditioning.hpp"
#include "recordings_packer.hpp"
#include "unit_synthesis.hpp"
#include "wav_format.hpp"

namespace {

constexpr const char* usage = R"(usage: make_syllable_bank synth OUTPUT [--espeak-data DIR]
       make_syllable_bank pack FOLDER OUTPUT

synth  synthesises the 182 units with espeak-ng's Spanish voice into the bank file OUTPUT.
       DIR is the espeak-ng-data folder (default: )" KIOSK_ESPEAK_DATA R"().
pack   packs one recording per unit from FOLDER, named 069_Na.wav or Na.wav (see
       media/syllables/README.md), into OUTPUT; if any unit is missing, unreadable or too
       long, every such unit is listed and nothing is written.
)";

int bad_usage(const std::string& message) {
    std::cerr << "make_syllable_bank: " << message << "\n\n" << usage;
    return 2;
}

int synth(const std::filesystem::path& output, const std::filesystem::path& espeak_data) {
    const auto start = std::chrono::steady_clock::now();
    const bool on_terminal = ::isatty(STDERR_FILENO);
    std::size_t longest = 0, longest_frames = 0;
    const auto mono = syllables::synthesise_bank(espeak_data, [&](std::size_t n) {
        if (on_terminal)
            std::fprintf(stderr, "\rsynthesising %3zu/%zu %-8s", n + 1, syllables::unit_count,
                         std::string(syllables::units[n].name).c_str());
        else if ((n + 1) % 26 == 0 || n + 1 == syllables::unit_count)
            std::fprintf(stderr, "synthesised %zu/%zu units\n", n + 1, syllables::unit_count);
    });
    if (on_terminal) std::fputc('\n', stderr);

    std::vector<syllables::Bytes> recordings;
    for (std::size_t n = 0; n < mono.size(); ++n) {
        if (mono[n].size() > longest_frames && n < static_cast<std::size_t>(syllableId_t::espacio))
            longest = n, longest_frames = mono[n].size();
        recordings.push_back(syllables::encode_wav(syllables::to_stereo(mono[n]), syllables::sample_rate));
    }
    syllables::write_file_atomically(output, syllables::lay_out_bank(recordings));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s: %zu units, longest %s at %zu ms, in %.1f s\n", output.string().c_str(),
                 syllables::unit_count, std::string(syllables::units[longest].name).c_str(),
                 longest_frames * 1000 / syllables::sample_rate, seconds);
    return 0;
}

int pack(const std::filesystem::path& folder, const std::filesystem::path& output) {
    const syllables::PackResult result = syllables::pack_recordings(folder);
    for (const std::string& note : result.notes) std::cerr << "note: " << note << '\n';
    for (const std::string& problem : result.problems) std::cerr << "error: " << problem << '\n';
    if (!result.problems.empty()) {
        std::cerr << "make_syllable_bank: " << result.problems.size() << " problem(s) in " << folder.string()
                  << "; no bank written\n";
        return 1;
    }
    syllables::write_file_atomically(output, syllables::lay_out_bank(result.recordings));
    std::cerr << output.string() << ": " << syllables::unit_count << " units packed from " << folder.string() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        if (args.empty()) return bad_usage("give a command: synth or pack");
        if (args[0] == "--help" || args[0] == "-h") {
            std::cout << usage;
            return 0;
        }
        if (args[0] == "synth") {
            std::filesystem::path espeak_data = KIOSK_ESPEAK_DATA;
            std::vector<std::string_view> rest;
            for (std::size_t k = 1; k < args.size(); ++k) {
                if (args[k] == "--espeak-data") {
                    if (++k == args.size()) return bad_usage("--espeak-data needs a folder");
                    espeak_data = args[k];
                } else {
                    rest.push_back(args[k]);
                }
            }
            if (rest.size() != 1) return bad_usage("synth takes one OUTPUT file");
            return synth(rest[0], espeak_data);
        }
        if (args[0] == "pack") {
            if (args.size() != 3) return bad_usage("pack takes a FOLDER and an OUTPUT file");
            return pack(args[1], args[2]);
        }
        return bad_usage("unknown command '" + std::string(args[0]) + "'");
    } catch (const std::exception& error) {
        std::cerr << "make_syllable_bank: " << error.what() << '\n';
        return 1;
    }
}
