// A content folder of one's own for each test, begun as a copy of the repository's exhibition,
// and the build's programs run on it as a person runs them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "program_run.hpp"

namespace exhibition_test {

namespace fs = std::filesystem;

using Outcome = content_report::ProgramOutcome;
inline Outcome run(const std::vector<std::string>& argv) { return content_report::run_program(argv); }

std::string contents(const fs::path& file);
void write(const fs::path& file, const std::string& bytes);

// The samples of a 16-bit stereo WAV file, left and right interleaved; fails the test when it
// is no such file.
std::vector<std::int16_t> wav_samples(const fs::path& file);

// Where `part` lies in `whole`, in samples, from `from` on; npos when it does not.
std::size_t find_samples(const std::vector<std::int16_t>& whole, const std::vector<std::int16_t>& part,
                         std::size_t from = 0);

// The emulated board headless on `elf` (with the manifest beside it) and a script, at a fixed
// time, writing what it played into `audio`.
Outcome run_board(const fs::path& elf, const fs::path& folder, const std::string& script, const fs::path& audio);

class ExhibitionFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's copy of the content folder.
    fs::path content() const { return scratch_ / "content"; }
    // A folder of its own for anything else the test makes.
    fs::path scratch() const { return scratch_; }

    // Replaces the copy with a small exhibition whose lines are known: "welcome = texto.txt" on
    // line 1, then for picture k (0 to 4) its heading on line 2 + 6k followed by title_es,
    // title_en, console_title, text_es and text_en; every text is texto.txt, "Hola.".
    void write_small_exhibition();

    // Replaces every `from` of the copied manifest with `to`; fails the test when `from` is missing.
    void edit_manifest(const std::string& from, const std::string& to);
    // Sets `key` under [picture] of the copied manifest to `value`, whatever the museum wrote
    // there: its line replaced, or one added under the heading; fails the test when there is no
    // such heading.
    void set_in_manifest(const std::string& picture, const std::string& key, const std::string& value);

    // make_content on the copy, writing into scratch()/made.
    Outcome make_content();
    fs::path made_header() const { return scratch_ / "made" / "exhibition_content.h"; }
    fs::path made_pictures() const { return scratch_ / "made" / "image"; }

private:
    fs::path scratch_;
};

}  // namespace exhibition_test
