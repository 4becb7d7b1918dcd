// LCD controller: what the panel shows is what the controller is programmed to scan from
// memory, decoded when the picture is asked for (the panel keeps no memory of its own).
//
// Modelled: the frame address and bank (LCDSADDR1/2), page width and offset (LCDSADDR3), the
// panel size (LCDCON2), 4-bit single scan (DISMODE 1) at 16 greys (MODESEL 2), the byte swap
// (BSWP), inverted video data (INVVD), display enable (ENVID) and the block's clock gate. The
// timing fields (CLKVAL, WDLY, WLH, LINEBLANK, MVAL, the dither patterns) are kept as written
// but do not change the picture, and LINECNT reads 0. A configuration the board's panel cannot
// show is reported once through the diagnostics, and the panel shows white.
#pragma once

#include "core/cpu.hpp"
#include "core/device.hpp"
#include "core/diagnostics.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace emu {

// The panel's picture as a person sees it: grey levels row by row from the top-left, 0 the
// lightest (white) to 15 the darkest (black), like the firmware's colours.
struct Picture {
    static constexpr int kWidth = 320, kHeight = 240;
    std::array<std::uint8_t, kWidth * kHeight> levels{};  // all white

    std::uint8_t level(int x, int y) const { return levels[static_cast<std::size_t>(y * kWidth + x)]; }
    // 8-bit luminance: level 0 is 255 (white), 15 is 0 (black).
    static std::uint8_t luminance_of(std::uint8_t level) { return static_cast<std::uint8_t>(255 - 17 * level); }
    std::uint8_t luminance(int x, int y) const { return luminance_of(level(x, y)); }
    bool operator==(const Picture&) const = default;
};

class LcdController final : public Device {
public:
    LcdController(Cpu& cpu, Diagnostics& diagnostics);

    Picture picture() const;
    // The controller drives the panel: ENVID set and the block's clock running.
    bool display_on() const;
    // The address of the frame's first byte (LCDBANK and LCDBASEU).
    std::uint32_t frame_address() const;

protected:
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;

private:
    // Why the panel cannot show the programmed scan, or empty if it can.
    std::string unsupported() const;
    void check_configuration();

    Cpu& cpu_;
    std::set<std::string> warned_;
};

}  // namespace emu
