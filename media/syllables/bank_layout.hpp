// The syllable bank as the board reads it: one WAV recording per 32 KiB slot, in the order of
// the speech engine's identifiers, played at the IIS interface's rate whatever the header says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "s3cev40.h"
#include "sintesisVoz_phases.h"

namespace syllables {

inline constexpr std::size_t unit_count = SYLLABLE_COUNT;
inline constexpr std::size_t slot_size = SYLLABLE_SLOT_SIZE;
inline constexpr std::size_t bank_size = unit_count * slot_size;
inline constexpr std::uint32_t bank_address = SYLLABLE_BANK_BASE;

// mclk 64 MHz through both IIS prescalers (divide by 16) gives CODECLK 4 MHz = 256 fs.
inline constexpr unsigned sample_rate = 64'000'000 / 16 / 256;
static_assert(sample_rate == 15'625);

inline constexpr std::size_t channels = 2;
inline constexpr std::size_t bytes_per_frame = channels * sizeof(std::int16_t);

struct Unit {
    std::string_view name;      // the identifier's name: "Na", "Do", "espacio"
    std::string_view spelling;  // in the phonetic alphabet, ISO 8859-1: "\xF1" "a", "do", " "
};

inline constexpr std::array<Unit, unit_count> units = {{
#define SYLLABLE_UNIT_ENTRY(name, spelling) {#name, spelling},
    SYLLABLE_UNITS(SYLLABLE_UNIT_ENTRY)
#undef SYLLABLE_UNIT_ENTRY
}};

// The identifier called `name` (case matters: "Na" is ña, "na" is na).
std::optional<std::size_t> unit_index(std::string_view name);

// "069_Na": the name a file of unit n should carry, distinct even where case is not.
std::string file_stem(std::size_t index);

}  // namespace syllables
