// Bridge DMA channels 0 and 1 between memory and the on-chip peripherals, paced by the
// peripheral's request line: a channel moves items only while its source asks for them.
//
// Fields as the firmware programs them: BDISRCn/BDIDESn bits 31..30 item size (source) or
// direction (destination), bits 29..28 address step (01 up, 10 down, 11 fixed), bits 27..0 the
// address; BDICNTn bits 31..30 request source (01 IIS), 23..22 interrupt mode (11 when the
// count is done), bit 21 reload, bit 20 enable, bits 19..0 the byte count. BDCSRCn, BDCDESn
// and BDCCNTn read the current addresses and the bytes left.
//
// Model limits: only the IIS request source is modelled, on channel 0 (channel 1's sources are
// another peripheral's); BDCON's commands are not modelled. A one-shot channel clears its
// enable bit when the count is done.
#pragma once

#include "core/bus.hpp"
#include "core/cpu.hpp"
#include "core/device.hpp"
#include "core/diagnostics.hpp"
#include "core/hook.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace emu {

class BridgeDma final : public Device {
public:
    static constexpr unsigned kChannels = 2;

    struct Channel {
        std::uint32_t bdcon = 0, bdisrc = 0, bdides = 0, bdicnt = 0;
        std::uint32_t source = 0, destination = 0, count = 0;  // the current values
        bool active = false;
        std::uint64_t items = 0, completions = 0;
        template <class Archive>
        void state(Archive& a) {
            a(bdcon, bdisrc, bdides, bdicnt, source, destination, count, active, items, completions);
        }
    };

    // The channels move data between memory (`cpu`'s, or the bus beyond it) and the IIS FIFOs.
    BridgeDma(Cpu& cpu, Bus& bus, Diagnostics& diagnostics);

    const Channel& channel(unsigned n) const { return channels_[n]; }
    // The IIS interface asks for service: every channel it paces moves items until it stops asking.
    void service();

    // The IIS interface's request lines, high while a FIFO with DMA access wants service.
    Hook<bool()> iis_transmit_request{"the IIS transmit FIFO's DMA request line"};
    Hook<bool()> iis_receive_request{"the IIS receive FIFO's DMA request line"};
    // Channel n's count is done, with its interrupt mode set to ask.
    Hook<void(unsigned channel)> count_done{"a bridge DMA channel's interrupt request"};

protected:
    std::uint32_t read_register(unsigned index, unsigned element, bool effects) override;
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;
    // The clock back, the channels take up the requests that waited.
    void clock_switched() override {
        if (clock_running()) service();
    }

private:
    void start(unsigned n);
    bool requesting(const Channel& c) const;
    void transfer(unsigned n);
    // Channel n's accesses: memory directly, a peripheral through the bus.
    std::uint32_t load(unsigned n, std::uint32_t address, unsigned size);
    void store(unsigned n, std::uint32_t address, std::uint32_t value, unsigned size);
    void warn_once(const std::string& message);

    Cpu& cpu_;
    Bus& bus_;
    std::array<Channel, kChannels> channels_{};
    bool servicing_ = false;
    std::set<std::string> warned_;
};

}  // namespace emu
