// `say` as an author uses it: units listed, texts refused with a reason, sound rendered exactly
// from the bank's slots.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bank_file.hpp"
#include "bank_layout.hpp"
#include "wav_format.hpp"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string out, err;
};

std::string quoted(const std::string& arg) {
    std::string text = "'";
    for (char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t k = 0; k < times; ++k) text += piece;
    return text;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Say : public testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "say-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    Outcome say(const std::vector<std::string>& args, const std::string& input = "") {
        std::ofstream(dir_ / "in", std::ios::binary) << input;
        std::string command = SAY_PROGRAM;
        for (const std::string& arg : args) command += " " + quoted(arg);
        command += " <" + quoted((dir_ / "in").string()) + " >" + quoted((dir_ / "out").string()) + " 2>" +
                   quoted((dir_ / "err").string());
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(dir_ / "out"), contents(dir_ / "err")};
    }

    fs::path dir_;
};

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;  // a part of what is said on standard error
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "say";
    for (const std::string& arg : c.args) *os << ' ' << arg;
}

class SayCases : public Say, public testing::WithParamInterface<Case> {};

TEST_P(SayCases, Answers) {
    const Outcome run = say(GetParam().args, GetParam().input);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_NE(run.err.find(GetParam().err), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SayCases,
    testing::Values(Case{"Ids", {"--ids", "mama,"}, "", 0, "ma 59\nma 59\ncoma 180\n", ""},
                    Case{"WordsAreJoined", {"--ids", "la", "rosa"}, "", 0, "la 54\nRo 87\nsa 89\n", ""},
                    Case{"Utf8", {"--ids", "Ñu"}, "", 0, "Nu 73\n", ""},
                    Case{"Latin1", {"--ids", "--latin1", "\xD1u"}, "", 0, "Nu 73\n", ""},
                    Case{"StandardInput", {"--ids", "--file", "-"}, "d\xC3\xA1 ", 0, "da 29\nespacio 179\n", ""},
                    Case{
                        "OutsideLatin1", {"--ids", "5 \xE2\x82\xAC"}, "", 1, "", "'\xE2\x82\xAC' (U+20AC) at offset 2"},
                    Case{"NotUtf8", {"--ids", "\xD1u"}, "", 1, "", "give --latin1"},
                    Case{"NotUtf8Offset",
                         {"--ids",
                          "ma\xF1"
                          "ana"},
                         "",
                         1,
                         "",
                         "byte 0xF1 at offset 2 is not UTF-8"},
                    Case{"NotUtf8OffsetAfterAMark",
                         {"--ids"},
                         "\xEF\xBB\xBF"
                         "ma\xF1"
                         "ana",
                         1,
                         "",
                         "byte 0xF1 at offset 5 "},
                    Case{"StandardInputWithoutText", {"--ids"}, "d\xC3\xA1 ", 0, "da 29\nespacio 179\n", ""},
                    // 1000 eights are 3000 letters of "oHo": the kiosk speaks 666 of them, and says so.
                    Case{"TooLong",
                         {"--ids", "--file", "-"},
                         std::string(1000, '8'),
                         0,
                         repeated("o 3\nHo 117\n", 666),
                         "the kiosk speaks only the first 1332 of the 2000 units"}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Usage, SayCases,
                         testing::Values(Case{"UnknownOption", {"--loud", "hola"}, "", 2, "", "unknown option --loud"},
                                         Case{"TextAndFile", {"--file", "x", "hola"}, "", 2, "", "not both"},
                                         Case{"MissingValue", {"hola", "-o"}, "", 2, "", "-o needs a value"}),
                         [](const auto& info) { return info.param.name; });

// The rendering is the sample data of each unit's slot, one after another.
TEST_F(Say, RendersTheSlotsOneAfterAnother) {
    const char* bank_path = std::getenv("KIOSK_SYLLABLE_BANK");
    ASSERT_NE(bank_path, nullptr);
    const fs::path wav = dir_ / "mama.wav";
    const Outcome run = say({"-o", wav.string(), "--bank", bank_path, "mama,"});
    ASSERT_EQ(run.status, 0) << run.err;

    const syllables::Bytes bank = syllables::read_bank(bank_path);
    std::vector<std::int16_t> expected;
    for (std::size_t unit : {59, 59, 180})
        syllables::append_samples(syllables::played_samples(syllables::slot_of(bank, unit)).bytes, expected);
    const std::string file = contents(wav);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    std::string problem;
    const auto format = syllables::parse_wav(bytes, problem);
    ASSERT_TRUE(format) << problem;
    EXPECT_EQ(format->rate, 15625u);
    EXPECT_EQ(format->channels, 2);
    std::vector<std::int16_t> rendered;
    syllables::append_samples(bytes.subspan(format->data_offset, format->data_size), rendered);
    EXPECT_EQ(rendered, expected);
}

TEST_F(Say, RefusesABankOfTheWrongSize) {
    std::ofstream(dir_ / "small.bin") << "too short";
    const Outcome run = say({"-o", (dir_ / "x.wav").string(), "--bank", (dir_ / "small.bin").string(), "hola"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is it the right file?"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "x.wav"));
}

}  // namespace
