// The speech engine on the real image with the shipped bank: a text is heard as exactly the
// recordings of its units, in order, from their slots, with nothing missing between them.
#include "harness/board_fixture.hpp"

#include "front/instruments/sound_gaps.hpp"
#include "front/instruments/unit_recorder.hpp"
#include "spoken_units.hpp"

#include <cstring>

using namespace boardtest;

namespace {

constexpr std::uint32_t kSlot = emu::kSyllableBank.slot_bytes;

class SpeechTest : public BoardTest {
protected:
    void SetUp() override {
        start(true);
        call("sys_init");
        call("uda1341ts_init");
        call("iis_init", {2});  // polling, as the kiosk plays
        codec_listener = board->codec.add_output_listener(
            [this](emu::Time, emu::AudioFrame frame, std::uint64_t count) { heard.insert(heard.end(), count, frame); });
    }

    // The samples of the recording in `unit`'s slot, found the way the kiosk finds them.
    std::vector<emu::AudioFrame> recording(unsigned unit) {
        const std::uint8_t* slot = board->cpu.host_pointer(emu::kSyllableBank.slot(unit), kSlot);
        const std::uint8_t* tag = nullptr;
        for (std::uint32_t i = 0; i + 8 <= kSlot && !tag; ++i)
            if (std::memcmp(slot + i, "data", 4) == 0) tag = slot + i;
        EXPECT_NE(tag, nullptr) << "slot " << unit;
        if (!tag) return {};
        std::uint32_t length = tag[4] | tag[5] << 8 | tag[6] << 16 | static_cast<std::uint32_t>(tag[7]) << 24;
        std::vector<emu::AudioFrame> frames(length / 4);
        std::memcpy(frames.data(), tag + 8, frames.size() * 4);
        return frames;
    }

    static void trim(std::vector<emu::AudioFrame>& frames) {
        while (!frames.empty() && frames.back() == emu::AudioFrame{}) frames.pop_back();
        std::size_t first = 0;
        while (first < frames.size() && frames[first] == emu::AudioFrame{}) ++first;
        frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(first));
    }

    void speak(const std::string& latin1) {
        call("iis_textToSpeech", {scratch_string(latin1)}, 120 * emu::kTicksPerSecond);
        run_for(5 * emu::kTicksPerMs);  // the last frames leave the FIFO
    }

    std::vector<emu::AudioFrame> heard;
    emu::Connection codec_listener;
};

TEST_F(SpeechTest, TheWorkedExampleIsHeardAsItsThirtyTwoRecordings) {
    const unsigned units[] = {59, 69, 64,  180, 87, 89,  179, 2,   179, 115, 59,  179, 25,  79, 13,  179,
                              32, 18, 179, 53,  0,  177, 18,  179, 1,   13,  179, 54,  179, 49, 105, 181};
    std::vector<emu::AudioFrame> expected;
    for (unsigned u : units) {
        auto r = recording(u);
        expected.insert(expected.end(), r.begin(), r.end());
    }
    speak(
        "Ma\xF1"
        "ana, Rosa y Chema ver\xE1n 2 cuadros en la calle.");
    trim(heard);
    trim(expected);
    ASSERT_EQ(heard.size(), expected.size()) << "every frame of every unit, and no gap between them";
    EXPECT_TRUE(heard == expected);
}

TEST_F(SpeechTest, TextsWithoutUnitsAreSilentAndRepeatsArePlayedTwice) {
    speak("\xBF\xA1!?");
    EXPECT_EQ(board->codec.has_sounded(), false);
    speak("mama");
    auto ma = recording(59);
    std::vector<emu::AudioFrame> twice(ma);
    twice.insert(twice.end(), ma.begin(), ma.end());
    trim(heard);
    trim(twice);
    EXPECT_TRUE(heard == twice);
}

// What --units-out and expect-spoken report: the recordings played, told apart by where their
// samples came from, so the pauses (silent recordings) and a unit played twice in a row count
// as the engine plays them.
TEST_F(SpeechTest, TheUnitsPlayedAreToldFromWhereTheSamplesCame) {
    emu::UnitRecorder recorder;
    recorder.attach(*board);
    std::vector<std::size_t> expected;
    for (const std::string text : {"mama", " , ;", "a  ,, b",
                                   "Ma\xF1"
                                   "ana, Rosa y Chema ver\xE1n 2 cuadros en la calle."}) {
        speak(text);
        const std::vector<std::size_t> units = syllables::units_spoken(text);
        expected.insert(expected.end(), units.begin(), units.end());
        EXPECT_EQ(recorder.units(), expected)
            << "after \"" << text << "\": " << emu::UnitRecorder::names(recorder.units());
    }
}

// Recordings made by hand in the slot of 'ma': whatever the slot holds, the units recorded are
// those the engine plays, each time it plays them. The cases are where the recorder could lose
// count: a recording played twice in a row that ends inside the page its header is in, one whose
// samples begin pages past it, one played byte by byte (samples at an odd address), and a slot
// with nothing to play (the text's other units only).
TEST_F(SpeechTest, HandMadeRecordingsAreCountedAsTheEnginePlaysThem) {
    constexpr unsigned kMa = 59;
    // A RIFF/WAVE header, `padding` bytes of another chunk, then `frames` frames of sound.
    const auto recording = [](std::size_t padding, std::uint32_t frames, const char* tag = "data") {
        std::vector<std::uint8_t> bytes(kSlot, 0);
        std::memcpy(bytes.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
        std::size_t at = 36;
        std::memset(&bytes[at], 'x', padding);
        at += padding;
        std::memcpy(&bytes[at], tag, 4);
        const std::uint32_t length = frames * 4;
        std::memcpy(&bytes[at + 4], &length, 4);
        for (std::uint32_t i = 0; i < frames * 2; ++i) bytes[at + 8 + 2 * i] = static_cast<std::uint8_t>(1 + i % 200);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> slot;
        bool plays;
    };
    const Case cases[] = {
        {"8 frames, inside the header's page", recording(0, 8), true},
        {"samples from 3 KiB on", recording(3000, 400), true},
        {"samples at an odd address", recording(1, 300), true},
        {"no data tag", recording(0, 300, "junk"), false},
    };
    const std::string text = "mama, ma";
    for (const Case& c : cases) {
        std::memcpy(board->cpu.host_pointer(emu::kSyllableBank.slot(kMa), kSlot), c.slot.data(), kSlot);
        emu::UnitRecorder recorder;
        recorder.attach(*board);
        speak(text);
        std::vector<std::size_t> expected = syllables::units_spoken(text);
        if (!c.plays) std::erase(expected, kMa);
        EXPECT_EQ(recorder.units(), expected) << c.what << ": " << emu::UnitRecorder::names(recorder.units());
    }
}

// What --stats says of the interface's gaps: the FIFO running dry in the middle of a recording
// is a stutter, kept with its time and the unit being played; after a recording's last frame it
// is the silence between two sounds (the kiosk leaves the interface transmitting meanwhile).
TEST_F(SpeechTest, AStutterIsToldFromTheSilenceBetweenTwoSounds) {
    emu::UnitRecorder recorder;
    emu::SoundGaps gaps;
    recorder.attach(*board);
    gaps.attach(*board, recorder);
    speak("mama");
    run_for(emu::kTicksPerSecond);  // a pause: nothing fed
    speak("mama");
    EXPECT_EQ(gaps.stutter_count().gaps, 0u) << "the engine keeps the FIFO fed from one unit to the next";
    EXPECT_EQ(gaps.silences().gaps, 1u) << "the pause between the two texts";
    EXPECT_GT(gaps.silences().frames, 15'000u);

    // The firmware falls behind in the middle of a recording: the processor idles for 50 ms
    // (nothing wakes it: every interrupt is masked) while the interface goes on.
    const unsigned unit = 59;  // "ma"
    begin_call("iis_playwawFile", {emu::kSyllableBank.slot(unit)});
    run_for(40 * emu::kTicksPerMs);
    const emu::Time stalled = board->now();
    poke32(emu::fw::CLKCON, peek32(emu::fw::CLKCON) | 4);  // IDLE
    run_for(50 * emu::kTicksPerMs);
    board->clock.wake();
    finish_call();
    ASSERT_EQ(gaps.stutter_count().gaps, 1u);
    const emu::SoundGaps::Stutter& s = gaps.stutters().at(0);
    EXPECT_EQ(s.unit, unit);
    EXPECT_GE(s.at, stalled);
    EXPECT_LT(s.at, stalled + emu::kTicksPerMs) << "once the FIFO's 4 frames have gone out";
    EXPECT_NEAR(static_cast<double>(s.frames), 50e-3 * 15'625, 8);
    EXPECT_EQ(board->iis.gaps(), gaps.stutter_count().gaps + gaps.silences().gaps + gaps.untold().gaps);
    const nlohmann::json j = gaps.json();
    EXPECT_EQ(j["stutters"]["list"][0]["unit"]["name"], "ma") << j.dump();
}

// A recorder attached while a recording sounds (as on a run from a snapshot taken then) counts
// it, and tells how far it has got: its end is the silence before the next sound, not a stutter.
TEST_F(SpeechTest, ARecordingUnderWayWhenTheRecorderIsAttachedIsCountedToItsEnd) {
    const unsigned unit = 59;  // "ma"
    begin_call("iis_playwawFile", {emu::kSyllableBank.slot(unit)});
    run_for(20 * emu::kTicksPerMs);
    emu::UnitRecorder recorder;
    emu::SoundGaps gaps;
    recorder.attach(*board);
    gaps.attach(*board, recorder);
    finish_call();
    run_for(emu::kTicksPerSecond);  // a pause: nothing fed
    speak("ma");
    EXPECT_EQ(recorder.units(), (std::vector<std::size_t>{unit, unit}));
    EXPECT_EQ(gaps.stutter_count().gaps, 0u);
    EXPECT_EQ(gaps.silences().gaps, 1u) << "the pause after the recording under way";
}

}  // namespace
