#include "bridge_dma.hpp"

#include <cstdio>
#include <cstring>

namespace emu {
namespace {

constexpr std::uint32_t kAddressMask = 0x0FFFFFFF;
constexpr std::uint32_t kCountMask = 0xFFFFF;
constexpr std::uint32_t kEnable = 1u << 20, kReload = 1u << 21;
constexpr unsigned kRequestIis = 1;
constexpr unsigned kToPeripheral = 1, kToMemory = 2;
constexpr unsigned kStepUp = 1, kStepDown = 2;  // 11: fixed
// Completion interrupt sources: BDMA0 is 17, BDMA1 16.
constexpr unsigned kInterruptSource[BridgeDma::kChannels] = {17, 16};

unsigned field(std::uint32_t value, unsigned shift) { return (value >> shift) & 3u; }

}  // namespace

BridgeDma::BridgeDma(Cpu& cpu, Bus& bus, InterruptController& intc, IisInterface& iis, Diagnostics& diagnostics)
    : cpu_(cpu), bus_(bus), intc_(intc), iis_(iis), diagnostics_(diagnostics) {
    iis_.on_dma_request = [this] { service(); };
}

void BridgeDma::warn_once(const std::string& message) {
    if (warned_.insert(message).second) diagnostics_.warn(message);
}

std::optional<std::uint32_t> BridgeDma::read(std::uint32_t offset, unsigned) {
    unsigned n = offset / kChannelStride;
    if (n >= kChannels) return std::nullopt;
    const Channel& c = channels_[n];
    switch (offset % kChannelStride) {
        case 0x00: return c.bdcon;
        case 0x04: return c.bdisrc;
        case 0x08: return c.bdides;
        case 0x0C: return c.bdicnt;
        case 0x10: return c.source;
        case 0x14: return c.destination;
        case 0x18: return c.count;
        default: return std::nullopt;
    }
}

bool BridgeDma::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    unsigned n = offset / kChannelStride;
    if (n >= kChannels) return false;
    Channel& c = channels_[n];
    switch (offset % kChannelStride) {
        case 0x00:
            c.bdcon = value;
            if (value & 3) warn_once("BDMA" + std::to_string(n) + ": BDCON command " + std::to_string(value & 3) +
                                     " is not modelled (the channel runs from BDICNT's enable bit)");
            return true;
        case 0x04: c.bdisrc = value; return true;
        case 0x08: c.bdides = value; return true;
        case 0x0C:
            c.bdicnt = value;
            if (value & kEnable) start(n);
            else c.active = false;
            return true;
        default: return false;  // the current-value registers are read-only
    }
}

void BridgeDma::start(unsigned n) {
    Channel& c = channels_[n];
    const std::string name = "BDMA" + std::to_string(n);
    c.source = c.bdisrc & kAddressMask;
    c.destination = c.bdides & kAddressMask;
    c.count = c.bdicnt & kCountMask;
    c.active = false;
    if (field(c.bdicnt, 30) != kRequestIis || n != 0) {
        warn_once(name + ": BDICNT selects request source " + std::to_string(field(c.bdicnt, 30)) +
                  ", which is not modelled (only the IIS, 01, on channel 0): the channel does not run");
        return;
    }
    if (field(c.bdisrc, 30) == 3) {
        warn_once(name + ": BDISRC bits 31..30 = 11 is no item size (00 byte, 01 half-word, 10 word)");
        return;
    }
    unsigned direction = field(c.bdides, 30);
    if (direction != kToPeripheral && direction != kToMemory) {
        warn_once(name + ": BDIDES bits 31..30 must say memory to peripheral (01) or peripheral to memory (10) "
                         "for a peripheral's request");
        return;
    }
    if (field(c.bdisrc, 28) == 0 || field(c.bdides, 28) == 0) {
        warn_once(name + ": an address step of 00 is reserved (01 up, 10 down, 11 fixed)");
        return;
    }
    unsigned interrupt_mode = field(c.bdicnt, 22);
    if (interrupt_mode == 1 || interrupt_mode == 2)
        warn_once(name + ": BDICNT interrupt mode " + std::to_string(interrupt_mode) +
                  " is not modelled (00 none, 11 when the count is done): no interrupt will come");
    unsigned item = 1u << field(c.bdisrc, 30);
    if (c.count % item)
        warn_once(name + ": the count " + std::to_string(c.count) + " is not a whole number of " +
                  std::to_string(item) + "-byte items: the last part item is not moved");
    if (c.count < item) {
        warn_once(name + ": enabled with a count of " + std::to_string(c.count) + " bytes: nothing to move");
        return;
    }
    c.active = true;
    service();
}

bool BridgeDma::requesting(const Channel& c) const {
    if (!c.active) return false;
    return field(c.bdides, 30) == kToPeripheral ? iis_.tx_dma_request() : iis_.rx_dma_request();
}

void BridgeDma::service() {
    if (servicing_) return;  // each item written to the FIFO re-evaluates the request itself
    servicing_ = true;
    for (unsigned n = 0; n < kChannels; ++n)
        while (requesting(channels_[n])) transfer(n);
    servicing_ = false;
}

std::uint32_t BridgeDma::load(std::uint32_t address, unsigned size) {
    if (std::uint8_t* p = cpu_.host_pointer(address, size)) {
        std::uint32_t value = 0;
        std::memcpy(&value, p, size);
        return value;
    }
    return bus_.read(address, size);
}

void BridgeDma::store(std::uint32_t address, std::uint32_t value, unsigned size) {
    if (std::uint8_t* p = cpu_.host_pointer(address, size)) std::memcpy(p, &value, size);
    else bus_.write(address, value, size);
}

void BridgeDma::transfer(unsigned n) {
    Channel& c = channels_[n];
    const unsigned item = 1u << field(c.bdisrc, 30);
    if (c.source % item || c.destination % item)
        warn_once("BDMA" + std::to_string(n) + ": " + std::to_string(item) + "-byte items at the unaligned address " +
                  hex_address(c.source % item ? c.source : c.destination) + ": the processor's bus cannot move them so");
    store(c.destination, load(c.source, item), item);
    ++c.items;
    auto step = [item](std::uint32_t& address, unsigned mode) {
        if (mode == kStepUp) address = (address + item) & kAddressMask;
        else if (mode == kStepDown) address = (address - item) & kAddressMask;
    };
    step(c.source, field(c.bdisrc, 28));
    step(c.destination, field(c.bdides, 28));
    c.count = c.count >= item ? c.count - item : 0;
    if (c.count >= item) return;

    ++c.completions;
    if (field(c.bdicnt, 22) == 3) intc_.raise(kInterruptSource[n]);
    if (c.bdicnt & kReload) {
        c.source = c.bdisrc & kAddressMask;
        c.destination = c.bdides & kAddressMask;
        c.count = c.bdicnt & kCountMask;
    } else {
        c.active = false;
        c.bdicnt &= ~kEnable;
        c.count = 0;
    }
}

}  // namespace emu
