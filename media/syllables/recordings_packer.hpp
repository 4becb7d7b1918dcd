// Packs a folder of one's own recordings, one file per unit, into a bank: any format and rate
// libsndfile reads, mono or stereo, converted to 16-bit stereo at the board's rate.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bank_file.hpp"

namespace syllables {

struct PackResult {
    std::vector<Bytes> recordings;      // one WAV file per unit, complete only when there are no problems
    std::vector<std::string> problems;  // per unit: which, what is wrong, what to do
    std::vector<std::string> notes;     // files passed over, recordings that were clamped
};

// A unit's file is named "069_Na.wav" (its index and name: safe where file names ignore case)
// or "Na.wav"; the extension is any that libsndfile reads.
PackResult pack_recordings(const std::filesystem::path& folder);

}  // namespace syllables
