/*
 * Builds the bank image in memory, stores it on disk and reads it back. A bank is a flat run of
 * unit_count slots of slot_size bytes, so a unit's index times slot_size is its offset and no
 * table of offsets is kept. lay_out_bank makes that image from finished WAV files, and
 * write_file_atomically stores whatever bytes it is given. read_bank accepts a file only at
 * exactly bank_size bytes, which is what slot_of relies on.
 */
#include "bank_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "bank_layout.hpp"

namespace syllables {

Bytes lay_out_bank(const std::vector<Bytes>& recordings) {
    if (recordings.size() != unit_count)
        throw std::length_error("a bank holds " + std::to_string(unit_count) + " recordings, not " +
                                std::to_string(recordings.size()));
    Bytes bank(bank_size, 0);
    for (std::size_t n = 0; n < unit_count; ++n) {
        const Bytes& file = recordings[n];
        // Exactly slot_size bytes still fit; one more would spill into the next unit's slot or,
        // for the last unit, past the end of the vector.
        if (file.size() > slot_size)
            throw std::length_error("the recording of " + std::string(units[n].name) + " takes " +
                                    std::to_string(file.size()) + " bytes, more than its slot of " +
                                    std::to_string(slot_size));
        std::copy(file.begin(), file.end(), bank.begin() + static_cast<std::ptrdiff_t>(n * slot_size));
    }
    return bank;
}

void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::filesystem::path partial = path;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing explicitly flushes the buffer, so a full disk shows in the state tested next;
        // the destructor would swallow that failure.
        out.close();
        if (!out) {
            // Taken before the removal below, which may change errno.
            const std::string reason = std::strerror(errno);
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw std::runtime_error(partial.string() + ": cannot write (" + reason +
                                     "): check that the folder exists and has room");
        }
    }
    std::filesystem::rename(partial, path);
}

Bytes read_bank(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot open the syllable bank (" + std::strerror(errno) +
                                 "); build it with the syllable_bank target or name another with --bank");
    Bytes bank((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bank.size() != bank_size)
        throw std::runtime_error(path.string() + ": " + std::to_string(bank.size()) +
                                 " bytes, but a syllable bank is " + std::to_string(bank_size) + " (" +
                                 std::to_string(unit_count) + " slots of " + std::to_string(slot_size) +
                                 "): is it the right file?");
    return bank;
}

// `unit` must be below unit_count and `bank` a whole bank, since subspan checks neither. The
// result is a view that lives no longer than the bank's own storage.
std::span<const std::uint8_t> slot_of(std::span<const std::uint8_t> bank, std::size_t unit) {
    return bank.subspan(unit * slot_size, slot_size);
}

}  // namespace syllables
