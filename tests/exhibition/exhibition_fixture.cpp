#include "exhibition_fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>

#include "wav_format.hpp"

namespace exhibition_test {

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::int16_t> wav_samples(const fs::path& file) {
    const std::string bytes = contents(file);
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::string problem;
    const std::optional<syllables::WavFormat> format = syllables::parse_wav(data, problem);
    std::vector<std::int16_t> samples;
    if (!format || format->channels != 2 || format->bits != 16) {
        ADD_FAILURE() << file << " is no 16-bit stereo WAV file: " << problem;
        return samples;
    }
    syllables::append_samples(data.subspan(format->data_offset, format->data_size), samples);
    return samples;
}

std::size_t find_samples(const std::vector<std::int16_t>& whole, const std::vector<std::int16_t>& part,
                         std::size_t from) {
    const std::boyer_moore_horspool_searcher searcher(part.begin(), part.end());
    // Only at a frame's start: a left sample matched against a right one is no match.
    for (std::size_t start = from; start + part.size() <= whole.size(); ++start) {
        const auto at = std::search(whole.begin() + static_cast<std::ptrdiff_t>(start), whole.end(), searcher);
        if (at == whole.end()) return std::string::npos;
        start = static_cast<std::size_t>(at - whole.begin());
        if (start % 2 == 0) return start;
    }
    return std::string::npos;
}

Outcome run_board(const fs::path& elf, const fs::path& folder, const std::string& script, const fs::path& audio) {
    write(folder / "board.script", script);
    return content_report::run_program({EMULATOR_PROGRAM, "--headless", "--rtc", "2026-01-01T10:00:00", "--serial",
                                        "file:" + (folder / "board.serial").string(), "--script",
                                        (folder / "board.script").string(), "--audio-out", audio.string(),
                                        elf.string()});
}

void ExhibitionFixture::SetUp() {
    char pattern[] = "/tmp/exhibition-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    fs::copy(KIOSK_CONTENT_DIR, content(), fs::copy_options::recursive);
}

void ExhibitionFixture::TearDown() {
    if (!scratch_.empty()) fs::remove_all(scratch_);
}

void ExhibitionFixture::write_small_exhibition() {
    fs::remove_all(content());
    fs::create_directories(content());
    std::string manifest = "welcome = texto.txt\n";
    for (const char* name : {"pikachu", "arbol", "harry", "mapa", "padrino"})
        manifest += std::string("[") + name +
                    "]\ntitle_es = T\ntitle_en = T\nconsole_title = T\n"
                    "text_es = texto.txt\ntext_en = texto.txt\n";
    write(content() / "exhibition.txt", manifest);
    write(content() / "texto.txt", "Hola.\n");
}

void ExhibitionFixture::edit_manifest(const std::string& from, const std::string& to) {
    const fs::path manifest = content() / "exhibition.txt";
    std::string text = contents(manifest);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "the manifest has no '" << from << "'";
    for (std::size_t k = at; k != std::string::npos; k = text.find(from, k + to.size()))
        text.replace(k, from.size(), to);
    write(manifest, text);
}

void ExhibitionFixture::set_in_manifest(const std::string& picture, const std::string& key, const std::string& value) {
    const auto trimmed = [](const std::string& s) {
        const std::size_t first = s.find_first_not_of(" \t\r"), last = s.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    };
    std::vector<std::string> lines;
    std::istringstream in(contents(content() / "exhibition.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto heading = std::find_if(lines.begin(), lines.end(),
                                      [&](const std::string& l) { return trimmed(l) == "[" + picture + "]"; });
    ASSERT_NE(heading, lines.end()) << "the manifest has no [" << picture << "]";
    auto line = heading + 1;
    for (; line != lines.end() && trimmed(*line).rfind('[', 0) != 0; ++line)
        if (const std::size_t eq = line->find('='); eq != std::string::npos && trimmed(line->substr(0, eq)) == key)
            break;
    const std::string set = key + " = " + value;
    if (line != lines.end() && trimmed(*line).rfind('[', 0) != 0) *line = set;
    else lines.insert(heading + 1, set);
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write(content() / "exhibition.txt", text);
}

Outcome ExhibitionFixture::make_content() {
    return run({MAKE_CONTENT, content().string(), "--header", made_header().string(), "--pictures",
                made_pictures().string(), "--drawn", KIOSK_DRAWN_PICTURES_DIR});
}

}  // namespace exhibition_test
