// The board's peripheral registers by name, as a debugger or a test looks at them: the value
// read without the read's effects (no FIFO popped, nothing cleared) and its fields decoded.
// The gdb stub's `monitor regs` and the control socket's `register` query both use it.
#pragma once

#include "board/board.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

struct FieldView {
    std::string_view name, description;
    unsigned lsb = 0, width = 1;
    std::uint32_t value = 0;
};

struct RegisterView {
    std::string name;        // "IISCON", "ULCON0", "KEYPAD[5]"
    std::string_view block;  // the block's identifier: "IIS"
    std::string_view description;
    std::uint32_t address = 0;
    std::optional<std::uint32_t> value;  // nullopt: write-only, or not modelled
    std::vector<FieldView> fields;       // empty without a value
};

// The register `name` (the manual's name, any case); nullopt if the board has none by it.
std::optional<RegisterView> find_register(Board& board, std::string_view name);
// Every register of the block `block` (its identifier, "IIS", "UART0", any case); empty if none.
std::vector<RegisterView> block_registers(Board& board, std::string_view block);
// The blocks' identifiers, for the message that lists what there is.
std::vector<std::string_view> block_names(const Board& board);
// One line: "IISCON   0x01D18000 = 0x00000083  ENABLE=1 PRESCALER=1 ... TX_READY=1".
std::string format_register(const RegisterView& view);

}  // namespace emu
