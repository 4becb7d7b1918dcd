// The IIS driver on the real image: polling play and WAV playback as the codec hears them,
// the bounds of a recording's slot, DMA mode from start to completion interrupt, and the
// until-quiet script command on real playback.
#include "harness/board_fixture.hpp"

#include "front/control/audio_commands.hpp"
#include "front/control/script.hpp"
#include "front/files/audio_out.hpp"

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

using namespace boardtest;
using namespace emu::fw;  // the register and memory map, by the firmware's names
using emu::AudioFrame;

namespace {

constexpr std::uint32_t IIS_DMA = 1, IIS_POLLING = 2;
constexpr std::uint32_t kSlotBytes = emu::kSyllableBank.slot_bytes;
constexpr emu::Time kFrame = 64 * emu::kTicksPerUs;  // one frame at 15,625 Hz

constexpr std::uint32_t slot(unsigned n) { return emu::kSyllableBank.slot(n); }

// Never zero, so that every frame played is told apart from silence.
std::vector<AudioFrame> recording(int frames, int seed) {
    std::vector<AudioFrame> out;
    for (int i = 0; i < frames; ++i)
        out.push_back({static_cast<std::int16_t>((i * 37 + seed) % 30000 + 1),
                       static_cast<std::int16_t>(-((i * 91 + seed) % 30000) - 1)});
    return out;
}

void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}
void put_frames(std::vector<std::uint8_t>& b, const std::vector<AudioFrame>& frames) {
    for (const AudioFrame& f : frames) {
        put16(b, static_cast<std::uint16_t>(f.left));
        put16(b, static_cast<std::uint16_t>(f.right));
    }
}

// The canonical 44-byte header: "data" at 36, its length at 40, samples from 44.
std::vector<std::uint8_t> canonical_wav(const std::vector<AudioFrame>& frames, std::uint32_t length_field) {
    std::vector<std::uint8_t> b;
    for (char c : std::string("RIFF")) b.push_back(static_cast<std::uint8_t>(c));
    put32(b, 36 + length_field);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
    put32(b, 16);
    put16(b, 1);
    put16(b, 2);
    put32(b, 15625);
    put32(b, 15625 * 4);
    put16(b, 4);
    put16(b, 16);
    for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
    put32(b, length_field);
    put_frames(b, frames);
    return b;
}

class IisBoardTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        call("sys_init");
        call("uda1341ts_init");
        codec_listener = board->codec.add_output_listener([this](emu::Time, AudioFrame f, std::uint64_t count) {
            if (!(f == AudioFrame{})) heard.insert(heard.end(), count, f);
        });
    }
    void place(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
        std::memcpy(board->cpu.host_pointer(address, static_cast<std::uint32_t>(bytes.size())), bytes.data(),
                    bytes.size());
    }
    std::uint32_t buffer(const std::vector<AudioFrame>& frames) {
        std::vector<std::uint8_t> b;
        put_frames(b, frames);
        std::uint32_t at = scratch(static_cast<std::uint32_t>(b.size()) + 4);
        place(at, b);
        return at;
    }
    // Lets whatever is queued reach the codec.
    void drain() { run_for(2 * emu::kTicksPerMs); }
    std::uint32_t tx_count() { return (peek32(IISFCON) >> 4) & 0xF; }

    std::vector<AudioFrame> heard;
    emu::Connection codec_listener;
};

TEST_F(IisBoardTest, PollingPlayQueuesWholeFramesInBufferOrder) {
    call("iis_init", {IIS_POLLING});
    const std::vector<AudioFrame> frames = recording(3, 5);
    const std::uint32_t at = buffer(frames);
    struct Case {
        std::uint32_t length;
        std::size_t frames;
    };
    // 6 and 7 bytes: the incomplete last frame is dropped, nothing past the buffer is read.
    for (Case c : {Case{0, 0}, Case{8, 2}, Case{6, 1}, Case{7, 1}, Case{12, 3}}) {
        heard.clear();
        call("iis_play", {at, c.length, 0});
        drain();
        EXPECT_EQ(heard,
                  std::vector<AudioFrame>(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(c.frames)))
            << c.length << " bytes";
        EXPECT_EQ(tx_count(), 0u);
    }
}

TEST_F(IisBoardTest, WavRecordingsPlayFromTheirFirstDataTag) {
    call("iis_init", {IIS_POLLING});
    // Canonical: the samples after the 44-byte header, for the length field's 4n bytes.
    const std::vector<AudioFrame> canonical = recording(100, 1);
    place(slot(3), canonical_wav(canonical, 400));
    call("iis_playwawFile", {slot(3)});
    drain();
    EXPECT_EQ(heard, canonical);

    // An early "data" at the odd offset 13, with 8 bytes after its length field: that one is
    // taken, and its samples at an odd address are read byte by byte.
    heard.clear();
    std::vector<std::uint8_t> early = canonical_wav(recording(10, 2), 40);
    const std::uint8_t chunk[] = {'d', 'a', 't', 'a', 8, 0, 0, 0, 0x34, 0x12, 0xCC, 0xED, 0x01, 0x70, 0x00, 0x80};
    std::memcpy(&early[13], chunk, sizeof chunk);
    place(slot(4), early);
    call("iis_playwawFile", {slot(4)});
    drain();
    EXPECT_EQ(heard, (std::vector<AudioFrame>{{0x1234, -0x1234}, {0x7001, -0x8000}}));
    EXPECT_EQ(board->diagnostics.misaligned_count(), 0u);
}

TEST_F(IisBoardTest, ARecordingNeverReadsOutsideItsSlot) {
    call("iis_init", {IIS_POLLING});
    const std::vector<AudioFrame> next = recording(50, 9);
    struct Case {
        const char* what;
        std::uint32_t tag_offset, length_field;
        std::size_t frames;  // played, from the samples after the tag
    };
    const Case cases[] = {
        {"no tag in the slot", kSlotBytes, 0, 0},  // the tag opens the next slot
        {"tag whose length field crosses the slot end", kSlotBytes - 6, 8, 0},
        {"length past the slot", 36, 0xFFFFFFF0, (kSlotBytes - 44) / 4},
        {"length exactly to the slot end", 36, kSlotBytes - 44, (kSlotBytes - 44) / 4},
    };
    for (const Case& c : cases) {
        heard.clear();
        std::vector<std::uint8_t> slots(2 * kSlotBytes, 0x11);
        std::vector<std::uint8_t> tagged = {'d', 'a', 't', 'a'};
        put32(tagged, c.length_field);
        std::memcpy(&slots[c.tag_offset], tagged.data(), tagged.size());
        std::vector<std::uint8_t> samples;
        put_frames(samples, next);
        std::memcpy(&slots[kSlotBytes + 8], samples.data(), samples.size());
        place(slot(10), slots);
        call("iis_playwawFile", {slot(10)});
        drain();
        EXPECT_EQ(heard.size(), c.frames) << c.what;
        for (const AudioFrame& f : heard)
            EXPECT_EQ(f, (AudioFrame{0x1111, 0x1111})) << c.what << ": only the slot's own bytes";
    }
}

TEST_F(IisBoardTest, RecordingsComeOutSampleForSampleWithoutGaps) {
    call("iis_init", {IIS_POLLING});
    const std::vector<AudioFrame> first = recording(4000, 3), second = recording(3000, 7);
    place(slot(20), canonical_wav(first, 4 * 4000));
    place(slot(21), canonical_wav(second, 4 * 3000));
    const std::string path = ::testing::TempDir() + "iis_board_test_" + std::to_string(::getpid()) + ".wav";
    {
        emu::AudioFileOut file(path, *board);
        call("iis_playwawFile", {slot(20)});
        call("iis_playwawFile", {slot(21)});  // back to back, as the speech engine plays units
        drain();
        file.close();
    }
    std::vector<AudioFrame> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(board->iis.frames(), expected.size());
    EXPECT_EQ(board->iis.gaps(), 0u);
    EXPECT_EQ(board->iis.underrun_frames(), 0u);

    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ASSERT_GT(wav.size(), 44u);
    auto u32 = [&](std::size_t at) {
        return wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | std::uint32_t(wav[at + 3]) << 24;
    };
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(u32(24), 15625u) << "the interface's sampling rate";
    EXPECT_EQ(u32(40), wav.size() - 44);
    std::vector<AudioFrame> file_frames((wav.size() - 44) / 4);
    std::memcpy(file_frames.data(), wav.data() + 44, file_frames.size() * 4);
    auto start =
        std::find_if(file_frames.begin(), file_frames.end(), [](AudioFrame f) { return !(f == AudioFrame{}); });
    ASSERT_GE(file_frames.end() - start, static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), start)) << "the file holds the frames contiguously";
}

TEST_F(IisBoardTest, DmaPlayIsBusyUntilTheCompletionInterrupt) {
    call("iis_init", {IIS_DMA});
    EXPECT_EQ(peek32(pISR_BDMA0), symbol("isr_bdma0"));
    EXPECT_EQ(peek32(INTMSK) & BIT_BDMA0, 0u);
    const std::vector<AudioFrame> frames = recording(200, 4);
    call("iis_play", {buffer(frames), 4 * 200, 0});
    EXPECT_EQ(call("iis_status"), 1u) << "returns at once, busy";
    run_for(100 * kFrame);
    EXPECT_EQ(call("iis_status"), 1u);
    run_for(150 * kFrame);
    EXPECT_EQ(call("iis_status"), 0u) << "the completion interrupt clears the flag";
    EXPECT_EQ(board->irq_timing.records()[17].count, 1u);
    EXPECT_EQ(peek32(IISCON) & 1, 0u) << "and stops the interface";
    // The interrupt comes when the last sample enters the FIFO, so what it still holds (up to
    // 4 frames) waits there for the next start.
    ASSERT_GE(heard.size(), frames.size() - 4);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), frames.begin()));
    EXPECT_EQ(board->iis.gaps(), 0u);
}

TEST_F(IisBoardTest, DmaLoopRunsUntilPauseAndCloseRestoresTheDummy) {
    call("iis_init", {IIS_DMA});
    const std::vector<AudioFrame> frames = recording(50, 6);
    call("iis_play", {buffer(frames), 4 * 50, 1});
    run_for(300 * kFrame);
    EXPECT_EQ(call("iis_status"), 1u) << "a reloading transfer never completes";
    ASSERT_GE(heard.size(), 250u);
    for (std::size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], frames[i % 50]) << i;
    EXPECT_EQ(board->irq_timing.records()[17].count, 0u);
    call("iis_pause");
    EXPECT_EQ(call("iis_status"), 0u);
    EXPECT_EQ(peek32(IISCON) & 1, 0u);
    const std::uint64_t played = board->iis.frames();
    run_for(100 * kFrame);
    EXPECT_EQ(board->iis.frames(), played) << "paused";
    call("iis_continue");
    EXPECT_EQ(call("iis_status"), 1u);
    run_for(100 * kFrame);
    EXPECT_GT(board->iis.frames(), played) << "resumed where it stood";
    call("iis_pause");

    call("bdma0_close");
    EXPECT_EQ(peek32(pISR_BDMA0), symbol("isr_BDMA0_dummy"));
    EXPECT_EQ(peek32(INTMSK) & BIT_BDMA0, BIT_BDMA0);
}

TEST_F(IisBoardTest, RecordingFillsWholeFramesOfTheBufferInBothModes) {
    // The codec's input is silent here: recorded samples are 0, the marker shows what was written.
    for (std::uint32_t mode : {IIS_POLLING, IIS_DMA}) {
        call("iis_init", {mode});
        const std::uint32_t at = scratch(64);
        std::memset(board->cpu.host_pointer(at, 64), 0x5A, 64);
        call("iis_rec", {at, 38});  // 9 whole frames and 2 bytes
        run_for(20 * kFrame);
        EXPECT_EQ(call("iis_status"), 0u) << "mode " << mode;
        const std::uint8_t* p = board->cpu.host_pointer(at, 64);
        for (int i = 0; i < 36; ++i) ASSERT_EQ(p[i], 0) << "mode " << mode << ", byte " << i;
        for (int i = 36; i < 64; ++i)
            ASSERT_EQ(p[i], 0x5A) << "mode " << mode << ", byte " << i << " is past the frames";
    }
}

TEST_F(IisBoardTest, AnUnknownModeChangesNothingAndPlaysNothing) {
    call("iis_init", {IIS_POLLING});
    const std::uint32_t con = peek32(IISCON), fcon = peek32(IISFCON) & 0xF00;
    call("iis_init", {3});
    EXPECT_EQ(peek32(IISCON), con);
    EXPECT_EQ(peek32(IISFCON) & 0xF00, fcon);
    call("iis_play", {buffer(recording(4, 1)), 16, 0});
    drain();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(tx_count(), 0u);
}

TEST_F(IisBoardTest, UntilQuietReturnsOnceTheRecordingHasEndedForTheDuration) {
    call("iis_init", {IIS_POLLING});
    place(slot(30), canonical_wav(recording(2000, 8), 4 * 2000));
    emu::ScriptRunner runner(*board, "until-quiet test", emu::parse_script("until-quiet 50ms\n", "t"));
    emu::add_audio_commands(runner);
    const emu::Time start = board->now();
    call("iis_playwawFile", {slot(30)});  // returns with the last frames still queued
    EXPECT_EQ(runner.run(start + 10 * emu::kTicksPerSecond), emu::ScriptRunner::Result::Finished) << runner.failure();
    ASSERT_TRUE(board->codec.has_sounded());
    const emu::Time end_of_sound = board->codec.last_sound();
    EXPECT_GE(end_of_sound, start + 1999 * kFrame) << "the whole recording was played first";
    EXPECT_GE(board->now(), end_of_sound + 50 * emu::kTicksPerMs);
    EXPECT_LE(board->now(), end_of_sound + 52 * emu::kTicksPerMs);

    for (const char* line : {"until-quiet fast\n", "until-quiet 11m\n", "until-quiet 1s 2s\n"}) {
        emu::ScriptRunner bad(*board, "until-quiet test", emu::parse_script(line, "t"));
        emu::add_audio_commands(bad);
        EXPECT_EQ(bad.run(board->now() + emu::kTicksPerSecond), emu::ScriptRunner::Result::BadUsage) << line;
        EXPECT_NE(bad.failure().find("until-quiet"), std::string::npos) << bad.failure();
    }
}

}  // namespace
