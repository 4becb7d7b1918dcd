#include "front/files/snapshot_file.hpp"

#include "front/files/input_file.hpp"
#include "front/files/whole_file.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace emu {
namespace {

constexpr char kMagic[16] = "S3CEV40 STATE\n\x1a";
// Raised whenever the header or the order of the board's sections changes; a model's own
// layout has its own number in its section. 2: a checksum over the file.
constexpr std::uint32_t kFormat = 2;
constexpr std::uint32_t kLongestName = 4096;
// The board's memories (SDRAM, the internal SRAM, the flash) are some 10 MB of it.
constexpr std::size_t kLargestSnapshot = 64u << 20;

struct Header {
    char magic[16];
    std::uint32_t format;
    std::uint32_t name_length;
    std::uint64_t image_hash;
    std::uint64_t state_length;
    std::uint64_t checksum;  // of the whole file, with this field 0
};
static_assert(sizeof(Header) == 48 && std::has_unique_object_representations_v<Header>);

// FNV-1a over 64-bit words, then the bytes left: a few milliseconds for the 10 MB, and any word
// changed changes it (each step is a bijection of the hash so far).
class ContentHash {
public:
    ContentHash& add(std::span<const std::uint8_t> bytes) {
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            h_ = (h_ ^ word) * 0x100000001b3ull;
        }
        for (; i < bytes.size(); ++i) h_ = (h_ ^ bytes[i]) * 0x100000001b3ull;
        return *this;
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

std::span<const std::uint8_t> bytes_of(const Header& header) {
    return {reinterpret_cast<const std::uint8_t*>(&header), sizeof header};
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::uint64_t checksum(Header header, std::span<const std::uint8_t> name, std::span<const std::uint8_t> state) {
    header.checksum = 0;
    return ContentHash().add(bytes_of(header)).add(name).add(state).value();
}

std::string hex(std::uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

ImageIdentity identify_loaded_image(const Board& board, std::string name) {
    ContentHash h;
    h.add({board.cpu.host_pointer(kSdram.base, kSdram.size), kSdram.size});
    h.add(board.cpu.flash());
    return {h.value(), std::move(name)};
}

void save_snapshot(Board& board, const ImageIdentity& image, const std::string& file) {
    StateArchive archive;
    board.state(archive);
    const std::string name = image.name.substr(0, kLongestName);
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.format = kFormat;
    header.name_length = static_cast<std::uint32_t>(name.size());
    header.image_hash = image.hash;
    header.state_length = archive.bytes().size();
    header.checksum = checksum(header, bytes_of(name), archive.bytes());
    write_whole_file(file, {bytes_of(header), bytes_of(name), archive.bytes()}, "the snapshot");
}

void load_snapshot(Board& board, const ImageIdentity& image, const std::string& file) {
    const auto refused = [&](const std::string& why) { return std::runtime_error(file + ": " + why); };
    // Kind and size first, as for every file a user names: a FIFO or a device is refused, not
    // waited on.
    const std::vector<std::uint8_t> bytes =
        read_input_file(file, "the snapshot", kLargestSnapshot, "a snapshot holds the board's memories, some 10 MB");
    Header header{};
    if (bytes.size() < sizeof header || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        throw refused("not a snapshot of the emulated board (save one with the script command save-state)");
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.format != kFormat)
        throw refused("a snapshot of format " + std::to_string(header.format) + "; this emulator reads format " +
                      std::to_string(kFormat) + ": take the snapshot again with this emulator");
    if (header.name_length > kLongestName || bytes.size() - sizeof header < header.name_length ||
        bytes.size() - sizeof header - header.name_length != header.state_length)
        throw refused("the snapshot is cut short or has bytes after its end");
    const std::span<const std::uint8_t> name(bytes.data() + sizeof header, header.name_length);
    const std::span<const std::uint8_t> state(name.data() + name.size(), header.state_length);
    if (checksum(header, name, state) != header.checksum)
        throw refused(
            "the snapshot is damaged: its checksum does not match its contents (the file was changed or "
            "cut since it was saved): take the snapshot again");
    if (header.image_hash != image.hash)
        throw refused("a snapshot of another image (" + std::string(name.begin(), name.end()) + ", " +
                      hex(header.image_hash) + "); this run loaded " + image.name + " (" + hex(image.hash) +
                      "): run the image and memory images the snapshot was taken of");
    // A snapshot refused half-way through leaves the board as it was.
    StateArchive before;
    board.state(before);
    try {
        StateArchive archive(state);
        board.state(archive);
        archive.expect_end();
    } catch (const StateError& e) {
        StateArchive again(before.bytes());
        board.state(again);
        throw refused(e.what());
    }
}

bool reseal_snapshot(std::vector<std::uint8_t>& file) {
    Header header{};
    if (file.size() < sizeof header || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) return false;
    std::memcpy(&header, file.data(), sizeof header);
    if (header.format != kFormat || file.size() - sizeof header < header.name_length) return false;
    const std::span<const std::uint8_t> rest(file.data() + sizeof header, file.size() - sizeof header);
    header.checksum = checksum(header, rest.first(header.name_length), rest.subspan(header.name_length));
    std::memcpy(file.data(), &header, sizeof header);
    return true;
}

}  // namespace emu
