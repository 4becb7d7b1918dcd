#include "front/files/audio_out.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace emu {
namespace {

// A RIFF file's sizes are 32-bit: the data stops short of 4 GiB.
constexpr std::uint64_t kMaxFrames = (0xFFFFFFFFull - 44) / 4;
// Frames are written in pieces of at most this many (a quarter of a second at 16 kHz): each
// write rewrites the header, so fewer, larger writes keep that cheap while a killed run loses
// little.
constexpr std::size_t kPieceFrames = 4096;
// A file with no frames yet still needs a rate in its header; the first frame puts the
// interface's own there.
constexpr std::uint32_t kRateBeforeSound = 8000;

}  // namespace

AudioFileOut::AudioFileOut(const std::string& path, Board& board) : path_(path) {
    open(kRateBeforeSound);
    rate_ = 0;
    attach(board);
}

AudioFileOut::~AudioFileOut() { close(); }

void AudioFileOut::open(std::uint32_t rate) {
    if (file_) sf_close(file_);
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open(path_.c_str(), SFM_WRITE, &info);
    if (!file_)
        throw std::runtime_error(path_ + ": cannot write the audio file (" + sf_strerror(nullptr) +
                                 "); check that the folder exists and is writable");
    sf_command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    rate_ = rate;
}

void AudioFileOut::attach(Board& board) {
    detach();
    board_ = &board;
    listener_ =
        board_->codec.add_output_listener([this](Time, AudioFrame frame, std::uint64_t count) { take(frame, count); });
}

void AudioFileOut::detach() {
    if (!board_) return;
    board_->iis.sync();
    listener_.reset();
    board_ = nullptr;
    write_pending();
}

void AudioFileOut::warn(const std::string& message) {
    if (board_) board_->diagnostics.warn(message);
}

void AudioFileOut::take(AudioFrame frame, std::uint64_t count) {
    if (!file_ || failed_) return;
    const auto rate = static_cast<std::uint32_t>(std::lround(board_->codec.sampling_rate()));
    if (rate_ == 0) {
        try {
            open(rate);  // nothing is written yet: the file starts again with the right header
        } catch (const std::runtime_error& e) {
            warn(e.what());
            failed_ = true;
            return;
        }
    } else if (rate != rate_ && !warned_rate_) {
        warned_rate_ = true;
        warn(path_ + ": the sampling rate changed from " + std::to_string(rate_) + " to " + std::to_string(rate) +
             " Hz; the file keeps " + std::to_string(rate_) + " Hz");
    }
    if (frames() + count > kMaxFrames) {
        if (!full_) warn(path_ + ": the audio file reached the 4 GiB a WAV file can hold; the rest is not written");
        full_ = true;
        count = kMaxFrames - frames();
    }
    while (count > 0) {
        const std::size_t room = kPieceFrames - pending_.size() / 2;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
        for (std::size_t i = 0; i < n; ++i) {
            pending_.push_back(frame.left);
            pending_.push_back(frame.right);
        }
        count -= n;
        if (pending_.size() / 2 == kPieceFrames) write_pending();
    }
}

void AudioFileOut::write_pending() {
    if (pending_.empty() || !file_ || failed_) return;
    const auto wanted = static_cast<sf_count_t>(pending_.size() / 2);
    if (sf_writef_short(file_, pending_.data(), wanted) != wanted) {
        warn(path_ + ": writing the audio file failed (" + sf_strerror(file_) + "); is the disk full?");
        failed_ = true;
    } else {
        frames_ += static_cast<std::uint64_t>(wanted);
    }
    pending_.clear();
}

void AudioFileOut::close() {
    detach();
    if (file_) sf_close(file_);
    file_ = nullptr;
}

}  // namespace emu
