#include "bridge_dma.hpp"

#include <cstdio>
#include <cstring>

namespace emu {
namespace {

constexpr Field kBdconFields[] = {{"CMD", 0, 2, "channel command: 00 none"}};
// clang-format off
constexpr Field kAddressFields[] = {
    {"ADDRESS", 0, 28}, {"STEP", 28, 2, "01 up, 10 down, 11 fixed"},
    {"SIZE_OR_DIRECTION", 30, 2, "source: item size 00 byte, 01 half-word, 10 word; destination: 01 to the "
                                  "peripheral, 10 from it"},
};
// clang-format on
// clang-format off
constexpr Field kBdicntFields[] = {
    {"COUNT", 0, 20, "bytes"}, {"ENABLE", 20, 1}, {"RELOAD", 21, 1}, {"INT_MODE", 22, 2, "00 none, 11 when done"},
    {"REQUEST", 30, 2, "request source: 01 IIS"},
};
// clang-format on
constexpr Field kCurrentFields[] = {{"VALUE", 0, 28}};

constexpr Field kCommand = field(kBdconFields, "CMD");
constexpr Field kAddress = field(kAddressFields, "ADDRESS"), kStep = field(kAddressFields, "STEP"),
                kSizeOrDirection = field(kAddressFields, "SIZE_OR_DIRECTION");
constexpr Field kCount = field(kBdicntFields, "COUNT"), kEnable = field(kBdicntFields, "ENABLE"),
                kReload = field(kBdicntFields, "RELOAD"), kInterruptMode = field(kBdicntFields, "INT_MODE"),
                kRequest = field(kBdicntFields, "REQUEST");
constexpr std::uint32_t kAddressMask = kAddress.mask();
constexpr unsigned kRequestIis = 1;
constexpr unsigned kToPeripheral = 1, kToMemory = 2;
constexpr unsigned kStepUp = 1, kStepDown = 2;  // 11: fixed
constexpr unsigned kWhenDone = 3;               // INT_MODE 11

// The current-value registers follow the transfers, which the IIS interface's requests pace.
constexpr Register control(std::string_view name, std::uint32_t offset, std::string_view description,
                           std::span<const Field> fields) {
    return {.name = name,
            .offset = offset,
            .description = description,
            .writable = 0xFFFFFFFF,
            .storage = Storage::Model,
            .fields = fields};
}
constexpr Register current(std::string_view name, std::uint32_t offset, std::string_view description) {
    return {.name = name,
            .offset = offset,
            .description = description,
            .read_only = 0xFFFFFFFF,
            .access = Access::ReadOnly,
            .storage = Storage::Model,
            .live = true,
            .fields = kCurrentFields};
}
// clang-format off
constexpr Register kRegisters[] = {
    control("BDCON0", 0x00, "Channel 0 control", kBdconFields),
    control("BDISRC0", 0x04, "Channel 0 initial source", kAddressFields),
    control("BDIDES0", 0x08, "Channel 0 initial destination", kAddressFields),
    control("BDICNT0", 0x0C, "Channel 0 initial count and mode", kBdicntFields),
    current("BDCSRC0", 0x10, "Channel 0 current source"),
    current("BDCDES0", 0x14, "Channel 0 current destination"),
    current("BDCCNT0", 0x18, "Channel 0 bytes left"),
    control("BDCON1", 0x20, "Channel 1 control", kBdconFields),
    control("BDISRC1", 0x24, "Channel 1 initial source", kAddressFields),
    control("BDIDES1", 0x28, "Channel 1 initial destination", kAddressFields),
    control("BDICNT1", 0x2C, "Channel 1 initial count and mode", kBdicntFields),
    current("BDCSRC1", 0x30, "Channel 1 current source"),
    current("BDCDES1", 0x34, "Channel 1 current destination"),
    current("BDCCNT1", 0x38, "Channel 1 bytes left"),
};
// clang-format on
constexpr unsigned kPerChannel = 7;  // the registers of a channel, in the order of the table
static_assert(std::size(kRegisters) == BridgeDma::kChannels * kPerChannel &&
              register_index(kRegisters, "BDCON1") == kPerChannel);

}  // namespace

BridgeDma::BridgeDma(Cpu& cpu, Bus& bus, Diagnostics& diagnostics)
    : Device("bridge DMA", "BDMA", kRegisters, diagnostics), cpu_(cpu), bus_(bus) {}

void BridgeDma::warn_once(const std::string& message) {
    if (warned_.insert(message).second) diagnostics().warn(message);
}

std::uint32_t BridgeDma::read_register(unsigned index, unsigned, bool) {
    const Channel& c = channels_[index / kPerChannel];
    switch (index % kPerChannel) {
        case 0: return c.bdcon;
        case 1: return c.bdisrc;
        case 2: return c.bdides;
        case 3: return c.bdicnt;
        case 4: return c.source;
        case 5: return c.destination;
        default: return c.count;
    }
}

void BridgeDma::write_register(unsigned index, unsigned, std::uint32_t value) {
    const unsigned n = index / kPerChannel;
    Channel& c = channels_[n];
    switch (index % kPerChannel) {
        case 0:
            c.bdcon = value;
            if (kCommand.get(value))
                warn_once("BDMA" + std::to_string(n) + ": BDCON command " + std::to_string(kCommand.get(value)) +
                          " is not modelled (the channel runs from BDICNT's enable bit)");
            break;
        case 1: c.bdisrc = value; break;
        case 2: c.bdides = value; break;
        default:  // BDICNT
            c.bdicnt = value;
            if (kEnable.is_set(value)) start(n);
            else c.active = false;
            break;
    }
}

void BridgeDma::start(unsigned n) {
    Channel& c = channels_[n];
    const std::string name = "BDMA" + std::to_string(n);
    c.source = kAddress.get(c.bdisrc);
    c.destination = kAddress.get(c.bdides);
    c.count = kCount.get(c.bdicnt);
    c.active = false;
    if (kRequest.get(c.bdicnt) != kRequestIis || n != 0) {
        warn_once(name + ": BDICNT selects request source " + std::to_string(kRequest.get(c.bdicnt)) +
                  ", which is not modelled (only the IIS, 01, on channel 0): the channel does not run");
        return;
    }
    if (kSizeOrDirection.get(c.bdisrc) == 3) {
        warn_once(name + ": BDISRC bits 31..30 = 11 is no item size (00 byte, 01 half-word, 10 word)");
        return;
    }
    unsigned direction = kSizeOrDirection.get(c.bdides);
    if (direction != kToPeripheral && direction != kToMemory) {
        warn_once(name +
                  ": BDIDES bits 31..30 must say memory to peripheral (01) or peripheral to memory (10) "
                  "for a peripheral's request");
        return;
    }
    if (kStep.get(c.bdisrc) == 0 || kStep.get(c.bdides) == 0) {
        warn_once(name + ": an address step of 00 is reserved (01 up, 10 down, 11 fixed)");
        return;
    }
    unsigned interrupt_mode = kInterruptMode.get(c.bdicnt);
    if (interrupt_mode == 1 || interrupt_mode == 2)
        warn_once(name + ": BDICNT interrupt mode " + std::to_string(interrupt_mode) +
                  " is not modelled (00 none, 11 when the count is done): no interrupt will come");
    unsigned item = 1u << kSizeOrDirection.get(c.bdisrc);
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
    if (!c.active || !clock_running()) return false;  // gated, no channel moves
    return kSizeOrDirection.get(c.bdides) == kToPeripheral ? iis_transmit_request() : iis_receive_request();
}

void BridgeDma::service() {
    if (servicing_) return;  // each item written to the FIFO re-evaluates the request itself
    servicing_ = true;
    for (unsigned n = 0; n < kChannels; ++n)
        while (requesting(channels_[n])) transfer(n);
    servicing_ = false;
}

std::uint32_t BridgeDma::load(unsigned n, std::uint32_t address, unsigned size) {
    if (std::uint8_t* p = cpu_.host_pointer(address, size)) {
        std::uint32_t value = 0;
        std::memcpy(&value, p, size);
        return value;
    }
    Diagnostics::Initiator by(diagnostics(), "BDMA" + std::to_string(n));
    return bus_.read(address, size);
}

void BridgeDma::store(unsigned n, std::uint32_t address, std::uint32_t value, unsigned size) {
    if (std::uint8_t* p = cpu_.host_pointer(address, size)) return static_cast<void>(std::memcpy(p, &value, size));
    Diagnostics::Initiator by(diagnostics(), "BDMA" + std::to_string(n));
    bus_.write(address, value, size);
}

void BridgeDma::transfer(unsigned n) {
    Channel& c = channels_[n];
    const unsigned item = 1u << kSizeOrDirection.get(c.bdisrc);
    if (c.source % item || c.destination % item)
        warn_once("BDMA" + std::to_string(n) + ": " + std::to_string(item) + "-byte items at the unaligned address " +
                  hex_address(c.source % item ? c.source : c.destination) +
                  ": the processor's bus cannot move them so");
    store(n, c.destination, load(n, c.source, item), item);
    ++c.items;
    auto step = [item](std::uint32_t& address, unsigned mode) {
        if (mode == kStepUp) address = (address + item) & kAddressMask;
        else if (mode == kStepDown) address = (address - item) & kAddressMask;
    };
    step(c.source, kStep.get(c.bdisrc));
    step(c.destination, kStep.get(c.bdides));
    c.count = c.count >= item ? c.count - item : 0;
    if (c.count >= item) return;

    ++c.completions;
    if (kInterruptMode.get(c.bdicnt) == kWhenDone) count_done(n);
    if (kReload.is_set(c.bdicnt)) {
        c.source = kAddress.get(c.bdisrc);
        c.destination = kAddress.get(c.bdides);
        c.count = kCount.get(c.bdicnt);
    } else {
        c.active = false;
        c.bdicnt = kEnable.set(c.bdicnt, 0);
        c.count = 0;
    }
}

void BridgeDma::model_state(StateArchive& archive) {
    archive(channels_, servicing_, warned_);
    archive.check(!servicing_, "a snapshot taken while a channel moved data");
    for (const Channel& c : channels_)
        archive.check(c.count <= kCount.mask() >> kCount.lsb, "a count wider than its 20 bits");
}

}  // namespace emu
