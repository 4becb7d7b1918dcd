// Output files that appear whole or not at all (a snapshot): written into an unnamed file in
// the target's folder, which a writer killed half-way leaves nothing of, and given its name only
// once complete, replacing whatever had the name before. (Replacing is a link beside the old
// file and a rename over it: a writer killed between the two leaves the new file whole beside
// the old, which the next write of the name takes away.)
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>

namespace emu {

// Writes `parts`, one after another, as the file `path`. Throws std::runtime_error naming
// `what` and saying why (no such folder, no room) when it cannot; `path` is then as it was.
void write_whole_file(const std::filesystem::path& path, std::initializer_list<std::span<const std::uint8_t>> parts,
                      const std::string& what);

}  // namespace emu
