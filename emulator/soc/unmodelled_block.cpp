#include "soc/unmodelled_block.hpp"

namespace emu {
namespace {

constexpr Register absent(std::string_view name, std::uint32_t offset, std::string_view description) {
    return {.name = name, .offset = offset, .description = description, .storage = Storage::Absent};
}

// clang-format off
constexpr Register kSio[] = {
    absent("SIOCON", 0x00, "SIO control"), absent("SIODAT", 0x04, "SIO data"),
    absent("SBRDR", 0x08, "SIO baud rate prescaler"), absent("ITVCNT", 0x0C, "SIO interval counter"),
    absent("DCNTZ", 0x10, "SIO DMA count zero"),
};
// clang-format on
// clang-format off
constexpr Register kAdc[] = {
    absent("ADCCON", 0x0, "A/D control"), absent("ADCPSR", 0x4, "A/D prescaler"), absent("ADCDAT", 0x8, "A/D data"),
};
// clang-format on
// clang-format off
constexpr Register kIic[] = {
    absent("IICCON", 0x0, "IIC control"), absent("IICSTAT", 0x4, "IIC status"), absent("IICADD", 0x8, "IIC address"),
    absent("IICDS", 0xC, "IIC data shift"),
};
// clang-format on
// clang-format off
constexpr Register kZdma[] = {
    absent("ZDCON0", 0x00, "General DMA 0 control"),     absent("ZDISRC0", 0x04, "General DMA 0 initial source"),
    absent("ZDIDES0", 0x08, "General DMA 0 initial destination"), absent("ZDICNT0", 0x0C, "General DMA 0 initial count"),
    absent("ZDCSRC0", 0x10, "General DMA 0 current source"), absent("ZDCDES0", 0x14, "General DMA 0 current destination"),
    absent("ZDCCNT0", 0x18, "General DMA 0 current count"), absent("ZDCON1", 0x20, "General DMA 1 control"),
    absent("ZDISRC1", 0x24, "General DMA 1 initial source"), absent("ZDIDES1", 0x28, "General DMA 1 initial destination"),
    absent("ZDICNT1", 0x2C, "General DMA 1 initial count"), absent("ZDCSRC1", 0x30, "General DMA 1 current source"),
    absent("ZDCDES1", 0x34, "General DMA 1 current destination"), absent("ZDCCNT1", 0x38, "General DMA 1 current count"),
};
// clang-format on

struct BlockTable {
    std::string_view name, identifier;
    std::span<const Register> registers;
};
BlockTable table_of(UnmodelledBlock::Block block) {
    using B = UnmodelledBlock::Block;
    switch (block) {
        case B::Sio: return {"synchronous serial interface", "SIO", kSio};
        case B::Adc: return {"A/D converter", "ADC", kAdc};
        case B::Iic: return {"IIC interface", "IIC", kIic};
        case B::Zdma: return {"general DMA", "ZDMA", kZdma};
    }
    return {};
}

}  // namespace

UnmodelledBlock::UnmodelledBlock(Block block, Diagnostics& diagnostics)
    : Device(table_of(block).name, table_of(block).identifier, table_of(block).registers, diagnostics) {}

}  // namespace emu
