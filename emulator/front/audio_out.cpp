#include "front/audio_out.hpp"

#include <cmath>
#include <stdexcept>

namespace emu {
namespace {

constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint32_t kFrameBytes = 4;
// A RIFF file's sizes are 32-bit: the data stops short of 4 GiB.
constexpr std::uint64_t kMaxFrames = (0xFFFFFFFFull - kHeaderBytes) / kFrameBytes;

void put16(std::ofstream& out, std::uint16_t v) {
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(bytes, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

AudioFileOut::AudioFileOut(const std::string& path, Board& board) : path_(path) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) throw std::runtime_error(path + ": cannot write the audio file (check the folder exists and is writable)");
    attach(board);
    write_header();
}

void AudioFileOut::attach(Board& board) {
    detach();
    board_ = &board;
    listener_ = board_->codec.add_output_listener(
        [this](Time, AudioFrame frame, std::uint64_t count) { write_frames(frame, count); });
}

void AudioFileOut::detach() {
    if (!board_) return;
    board_->iis.sync();
    board_->codec.remove_output_listener(listener_);
    board_ = nullptr;
}

AudioFileOut::~AudioFileOut() { close(); }

void AudioFileOut::write_frames(AudioFrame frame, std::uint64_t count) {
    const auto rate = static_cast<std::uint32_t>(std::lround(board_->codec.sampling_rate()));
    if (rate_ == 0) rate_ = rate;
    else if (rate != rate_)
        board_->diagnostics.warn(path_ + ": the sampling rate changed from " + std::to_string(rate_) + " to " +
                                std::to_string(rate) + " Hz; the file keeps " + std::to_string(rate_) + " Hz");
    if (frames_ + count > kMaxFrames) {
        if (!full_) board_->diagnostics.warn(path_ + ": the audio file reached the 4 GiB a WAV file can hold; the rest is not written");
        full_ = true;
        count = kMaxFrames - frames_;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        put16(out_, static_cast<std::uint16_t>(frame.left));
        put16(out_, static_cast<std::uint16_t>(frame.right));
    }
    frames_ += count;
}

void AudioFileOut::write_header() {
    const std::uint32_t data = static_cast<std::uint32_t>(frames_ * kFrameBytes);
    const std::uint32_t rate = rate_ || !board_ ? rate_ : static_cast<std::uint32_t>(std::lround(board_->codec.sampling_rate()));
    out_.write("RIFF", 4);
    put32(out_, kHeaderBytes - 8 + data);
    out_.write("WAVEfmt ", 8);
    put32(out_, 16);
    put16(out_, 1);  // PCM
    put16(out_, 2);  // stereo
    put32(out_, rate);
    put32(out_, rate * kFrameBytes);
    put16(out_, kFrameBytes);
    put16(out_, 16);
    out_.write("data", 4);
    put32(out_, data);
}

void AudioFileOut::close() {
    if (closed_) return;
    closed_ = true;
    Diagnostics* diagnostics = board_ ? &board_->diagnostics : nullptr;
    if (board_) board_->iis.sync();
    out_.seekp(0);
    write_header();
    detach();
    out_.close();
    if (!out_ && diagnostics) diagnostics->warn(path_ + ": writing the audio file failed (is the disk full?)");
}

}  // namespace emu
