#include "front/files/snapshot_file.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace emu {
namespace {

constexpr char kMagic[16] = "S3CEV40 STATE\n\x1a";
// Raised whenever the header or the order of the board's sections changes; a model's own
// layout has its own number in its section.
constexpr std::uint32_t kFormat = 1;

struct Header {
    char magic[16];
    std::uint32_t format;
    std::uint32_t name_length;
    std::uint64_t image_hash;
    std::uint64_t state_length;
};

std::string hex(std::uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

ImageIdentity identify_loaded_image(const Board& board, std::string name) {
    // FNV-1a over 64-bit words: a few milliseconds for the 10 MB, and any changed word shows.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto hash = [&h](std::span<const std::uint8_t> bytes) {
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            h = (h ^ word) * 0x100000001b3ull;
        }
    };
    hash({board.cpu.host_pointer(kSdram.base, kSdram.size), kSdram.size});
    hash(board.cpu.flash());
    return {h, std::move(name)};
}

void save_snapshot(Board& board, const ImageIdentity& image, const std::string& file) {
    StateArchive archive;
    board.state(archive);
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.format = kFormat;
    header.name_length = static_cast<std::uint32_t>(image.name.size());
    header.image_hash = image.hash;
    header.state_length = archive.bytes().size();
    const std::string partial = file + ".partial";
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(partial.c_str(), "wb"), std::fclose);
        bool ok = out && std::fwrite(&header, sizeof header, 1, out.get()) == 1 &&
                  std::fwrite(image.name.data(), 1, image.name.size(), out.get()) == image.name.size() &&
                  std::fwrite(archive.bytes().data(), 1, archive.bytes().size(), out.get()) == archive.bytes().size();
        if (!ok || std::fclose(out.release()) != 0) {
            std::remove(partial.c_str());
            throw std::runtime_error(file + ": cannot write the snapshot (is the folder there, and is there room?)");
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error) {
        std::remove(partial.c_str());
        throw std::runtime_error(file + ": cannot write the snapshot: " + error.message());
    }
}

void load_snapshot(Board& board, const ImageIdentity& image, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file + ": cannot read this snapshot");
    Header header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
        throw std::runtime_error(file + ": not a snapshot of the emulated board (save one with the script command save-state)");
    if (header.format != kFormat)
        throw std::runtime_error(file + ": a snapshot of format " + std::to_string(header.format) + "; this emulator reads format " +
                                 std::to_string(kFormat) + ": take the snapshot again with this emulator");
    std::string name(std::min<std::uint32_t>(header.name_length, 4096), '\0');
    if (!in.read(name.data(), static_cast<std::streamsize>(name.size())))
        throw std::runtime_error(file + ": the snapshot is cut short");
    if (header.image_hash != image.hash)
        throw std::runtime_error(file + ": a snapshot of another image (" + name + ", " + hex(header.image_hash) +
                                 "); this run loaded " + image.name + " (" + hex(image.hash) +
                                 "): run the image and memory images the snapshot was taken of");
    const auto at = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0, std::ios::end);
    if (static_cast<std::uint64_t>(in.tellg()) - at != header.state_length)
        throw std::runtime_error(file + ": the snapshot is cut short or has bytes after its end");
    in.seekg(static_cast<std::streamoff>(at));
    std::vector<std::uint8_t> bytes(header.state_length);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error(file + ": cannot read this snapshot");
    try {
        StateArchive archive(bytes);
        board.state(archive);
        archive.expect_end();
    } catch (const StateError& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
}

}  // namespace emu
