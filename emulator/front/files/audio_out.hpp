// --audio-out: what the codec outputs, written to a 16-bit stereo WAV file at the interface's
// sampling rate, from the first frame the codec puts out to the end of the run. The file is a
// complete WAV file at every moment: its header is brought up to date with every write, so a
// run that is killed leaves a playable file up to its last write.
#pragma once

#include "board/board.hpp"

#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace emu {

class AudioFileOut {
public:
    // Creates the file at once (an empty WAV file); throws std::runtime_error with a message
    // that says what to fix if it cannot be made.
    AudioFileOut(const std::string& path, Board& board);
    ~AudioFileOut();
    AudioFileOut(const AudioFileOut&) = delete;
    AudioFileOut& operator=(const AudioFileOut&) = delete;

    // Brings the codec's output up to the board's present, writes it and closes the file.
    void close();
    // A reset: the file goes on with the fresh board's output, so it holds the whole run.
    void attach(Board& board);
    void detach();
    std::uint64_t frames() const { return frames_ + pending_.size() / 2; }

private:
    void open(std::uint32_t rate);
    void take(AudioFrame frame, std::uint64_t count);
    void write_pending();
    void warn(const std::string& message);

    std::string path_;
    Board* board_ = nullptr;
    Connection listener_;
    SNDFILE* file_ = nullptr;
    std::uint32_t rate_ = 0;             // the rate in the header; 0 until the first frame sets it (the
                                         // empty file says kRateBeforeSound until then)
    std::uint64_t frames_ = 0;           // frames in the file
    std::vector<std::int16_t> pending_;  // frames not yet written, left and right interleaved
    bool full_ = false;
    bool warned_rate_ = false;
    bool failed_ = false;
};

}  // namespace emu
