// Reading a file a user named (the image, a memory image, a manifest, a script, the clock's
// state): it is looked at before it is read, so that a directory, a FIFO, a device or a file
// far larger than it can be is refused with a message naming it instead of read until memory
// runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// `what` names the file in messages ("the image", "this memory image"); `limit` is the largest
// size it can have and `limit_why` says why ("SDRAM holds 8 MB"). Throws std::runtime_error
// naming the file when it is missing, no regular file, larger than `limit` or unreadable.
std::vector<std::uint8_t> read_input_file(const std::string& path, const std::string& what, std::size_t limit,
                                          const std::string& limit_why);
std::string read_input_text(const std::string& path, const std::string& what, std::size_t limit,
                            const std::string& limit_why);

}  // namespace emu
