// --audio-out: what the codec outputs, written to a 16-bit stereo WAV file at the interface's
// sampling rate, from the first frame the codec puts out to the end of the run.
#pragma once

#include "board/board.hpp"

#include <cstdint>
#include <fstream>
#include <string>

namespace emu {

class AudioFileOut {
public:
    // Throws std::runtime_error with a message that says what to fix if the file cannot be made.
    AudioFileOut(const std::string& path, Board& board);
    ~AudioFileOut();
    AudioFileOut(const AudioFileOut&) = delete;
    AudioFileOut& operator=(const AudioFileOut&) = delete;

    // Brings the codec's output up to the board's present and completes the file's header.
    void close();
    // A reset: the file goes on with the fresh board's output, so it holds the whole run.
    void attach(Board& board);
    void detach();
    std::uint64_t frames() const { return frames_; }

private:
    void write_frames(AudioFrame frame, std::uint64_t count);
    void write_header();

    std::string path_;
    Board* board_ = nullptr;
    std::ofstream out_;
    std::size_t listener_ = 0;
    std::uint32_t rate_ = 0;
    std::uint64_t frames_ = 0;
    bool full_ = false;
    bool closed_ = false;
};

}  // namespace emu
