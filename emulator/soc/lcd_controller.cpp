/*
 * Turns the LCD registers into the picture the panel shows and reports settings the panel cannot
 * show. scan_of() decodes five registers into a Scan of bytes and pixels, and frame_address(),
 * check_configuration() and picture() all work from it, so they agree on what is programmed. A
 * register write leads to check_configuration(), which only warns; picture() decodes memory afresh
 * on each call and changes nothing. The texts already warned about, warned_, are the one thing the
 * class remembers beyond its registers.
 */
#include "soc/lcd_controller.hpp"

#include <algorithm>
#include <cstdio>

namespace emu {
namespace {

constexpr std::uint32_t kBankBytes = 1u << 22;  // LCDBANK fixes address bits 27..22 for the whole frame

// clang-format off
constexpr Field kLcdcon1Fields[] = {
    {"ENVID", 0, 1, "display enable"}, {"INVVD", 1, 1, "inverted video data"}, {"INVFRAME", 2, 1},
    {"INVLINE", 3, 1}, {"INVCLK", 4, 1}, {"DISMODE", 5, 2, "01 4-bit single scan"}, {"MMODE", 7, 1},
    {"WDLY", 8, 2}, {"WLH", 10, 2}, {"CLKVAL", 12, 10, "pixel-clock divider"},
    {"LINECNT", 22, 10, "the line being scanned (reads 0: the scan's timing is not modelled)"},
};
// clang-format on
// clang-format off
constexpr Field kLcdcon2Fields[] = {
    {"LINEVAL", 0, 10, "lines - 1"}, {"HOZVAL", 10, 11, "data transfers a line - 1"}, {"LINEBLANK", 21, 11},
};
// clang-format on
// clang-format off
constexpr Field kLcdsaddr1Fields[] = {
    {"LCDBASEU", 0, 21, "address bits 21..1 of the frame start"}, {"LCDBANK", 21, 6, "address bits 27..22"},
    {"MODESEL", 27, 2, "10 16 greys"},
};
// clang-format on
// clang-format off
constexpr Field kLcdsaddr2Fields[] = {
    {"LCDBASEL", 0, 21, "address bits 21..1 of the frame end"}, {"MVAL", 21, 8}, {"BSWP", 29, 1, "byte swap"},
};
// clang-format on
constexpr Field kLcdsaddr3Fields[] = {{"PAGEWIDTH", 0, 11, "half-words a line"}, {"OFFSIZE", 11, 10}};

// What the panel shows comes from the scan the registers program; the timing fields, the
// look-up tables and the dither patterns are kept as written.
constexpr Register plain(std::string_view name, std::uint32_t offset, std::string_view description) {
    return {.name = name, .offset = offset, .description = description, .writable = 0xFFFFFFFF};
}
// clang-format off
constexpr Register kRegisters[] = {
    {.name = "LCDCON1", .offset = 0x00, .description = "Control 1", .writable = 0x003FFFFF, .read_only = 0xFFC00000,
     .fields = kLcdcon1Fields},
    {.name = "LCDCON2", .offset = 0x04, .description = "Control 2", .writable = 0xFFFFFFFF, .fields = kLcdcon2Fields},
    {.name = "LCDSADDR1", .offset = 0x08, .description = "Frame start, bank and colour mode", .writable = 0x1FFFFFFF,
     .fields = kLcdsaddr1Fields},
    {.name = "LCDSADDR2", .offset = 0x0C, .description = "Frame end and byte swap", .writable = 0x3FFFFFFF,
     .fields = kLcdsaddr2Fields},
    {.name = "LCDSADDR3", .offset = 0x10, .description = "Virtual screen width", .writable = 0x001FFFFF,
     .fields = kLcdsaddr3Fields},
    plain("REDLUT", 0x14, "Red look-up table"),
    plain("GREENLUT", 0x18, "Green look-up table"),
    plain("BLUELUT", 0x1C, "Blue look-up table, the grey levels of 4-grey mode"),
    plain("DP1_2", 0x20, "Dither pattern of duty 1/2"),
    plain("DP4_7", 0x24, "Dither pattern of duty 4/7"),
    plain("DP3_5", 0x28, "Dither pattern of duty 3/5"),
    plain("DP2_3", 0x2C, "Dither pattern of duty 2/3"),
    plain("DP5_7", 0x30, "Dither pattern of duty 5/7"),
    plain("DP3_4", 0x34, "Dither pattern of duty 3/4"),
    plain("DP4_5", 0x38, "Dither pattern of duty 4/5"),
    plain("DP6_7", 0x3C, "Dither pattern of duty 6/7"),
    plain("LCDCON3", 0x40, "Control 3: self refresh"),
    plain("DITHMODE", 0x44, "Dithering mode"),
};
// clang-format on
constexpr unsigned LCDCON1 = register_index(kRegisters, "LCDCON1"), LCDCON2 = register_index(kRegisters, "LCDCON2"),
                   LCDSADDR1 = register_index(kRegisters, "LCDSADDR1"),
                   LCDSADDR2 = register_index(kRegisters, "LCDSADDR2"),
                   LCDSADDR3 = register_index(kRegisters, "LCDSADDR3");

// Fields are looked up by name at compile time, so a position is stated once, in the tables above.
constexpr Field kEnvid = field(kLcdcon1Fields, "ENVID"), kInvvd = field(kLcdcon1Fields, "INVVD"),
                kDismode = field(kLcdcon1Fields, "DISMODE");
constexpr Field kLineval = field(kLcdcon2Fields, "LINEVAL"), kHozval = field(kLcdcon2Fields, "HOZVAL");
constexpr Field kLcdbaseu = field(kLcdsaddr1Fields, "LCDBASEU"), kLcdbank = field(kLcdsaddr1Fields, "LCDBANK"),
                kModesel = field(kLcdsaddr1Fields, "MODESEL");
constexpr Field kLcdbasel = field(kLcdsaddr2Fields, "LCDBASEL"), kBswp = field(kLcdsaddr2Fields, "BSWP");
constexpr Field kPagewidth = field(kLcdsaddr3Fields, "PAGEWIDTH"), kOffsize = field(kLcdsaddr3Fields, "OFFSIZE");

// The scan as programmed, in bytes of memory and pixels of the panel.
struct Scan {
    std::uint32_t bank;        // address bits 27..22
    std::uint32_t start;       // first byte of the frame, within the bank
    // Zero when both addresses are equal: picture() then shows all white.
    std::uint32_t length;      // bytes from the start to the frame end (LCDBASEL), within the bank
    std::uint32_t line_bytes;  // PAGEWIDTH half-words
    std::uint32_t stride;      // PAGEWIDTH + OFFSIZE half-words: from one line to the next
    // Can exceed the panel's 320, as HOZVAL has 11 bits; users clamp it before they index a
    // Picture.
    unsigned width;            // pixels the controller sends a line: 4 data lines per VCLK
    unsigned lines;
    bool swap;    // BSWP
    bool invert;  // INVVD
};

// With HOZVAL 79, LINEVAL 239 and PAGEWIDTH 80 this gives (79 + 1) * 4 = 320 pixels, 240 lines and
// 160 bytes a line, two pixels to a byte. OFFSIZE 0 makes the stride 160 as well.
Scan scan_of(std::uint32_t con1, std::uint32_t con2, std::uint32_t saddr1, std::uint32_t saddr2, std::uint32_t saddr3) {
    Scan s{};
    s.bank = kLcdbank.get(saddr1) * kBankBytes;
    s.start = kLcdbaseu.get(saddr1) << 1;
    // The mask makes the subtraction wrap inside the 4 MB bank, so a frame may run over the bank's
    // end: start 0x3FF000 and end 0x008600 give 0x9600, or 38400 bytes, which is 240 lines of 160.
    s.length = ((kLcdbasel.get(saddr2) << 1) - s.start) & (kBankBytes - 1);
    s.line_bytes = kPagewidth.get(saddr3) * 2;
    s.stride = s.line_bytes + kOffsize.get(saddr3) * 2;
    s.width = (kHozval.get(con2) + 1) * 4;
    s.lines = kLineval.get(con2) + 1;
    s.swap = kBswp.is_set(saddr2);
    s.invert = kInvvd.is_set(con1);
    return s;
}

}  // namespace

// The Cpu is kept by reference and must outlive the controller; it is used to reach the frame's
// bytes in memory.
LcdController::LcdController(Cpu& cpu, Diagnostics& diagnostics)
    : Device("LCD controller", "LCD", kRegisters, diagnostics), cpu_(cpu) {}

// The arguments are ignored: the check reads the registers through value(), so it relies on the
// new value being stored before this call.
void LcdController::write_register(unsigned, unsigned, std::uint32_t) { check_configuration(); }

bool LcdController::display_on() const { return kEnvid.is_set(value(LCDCON1)) && clock_running(); }

std::uint32_t LcdController::frame_address() const {
    Scan s = scan_of(value(LCDCON1), value(LCDCON2), value(LCDSADDR1), value(LCDSADDR2), value(LCDSADDR3));
    // The OR acts as a sum, since start is below 1 << 22 and bank has only the bits above. LCDBANK
    // 0x30 and LCDBASEU 0x100 give 0x0C000000 | 0x200 = 0x0C000200.
    return s.bank | s.start;
}

// Gives one reason at a time: with both fields wrong, only MODESEL is named. Both fields are two
// bits wide, so they cannot index past the four names.
std::string LcdController::unsupported() const {
    static const char* const kModes[4] = {"monochrome", "4 greys", "16 greys", "256 colours"};
    static const char* const kScans[4] = {"4-bit dual scan", "4-bit single scan", "8-bit single scan", "reserved"};
    std::uint32_t modesel = kModesel.get(value(LCDSADDR1)), dismode = kDismode.get(value(LCDCON1));
    if (modesel != 2)
        return std::string("MODESEL ") + std::to_string(modesel) + " (" + kModes[modesel] +
               ") is not modelled, only 16 greys (MODESEL 2): the panel shows white";
    if (dismode != 1)
        return std::string("DISMODE ") + std::to_string(dismode) + " (" + kScans[dismode] +
               "): the board's panel is wired for 4-bit single scan (DISMODE 1) and shows white";
    return {};
}

// Run whenever a register changes while the display is on: what the firmware programmed but
// the panel cannot show is worth a line, once, rather than a silently wrong picture.
void LcdController::check_configuration() {
    // While the display is off nothing is judged, so firmware can fill the registers in any order
    // first; the write that sets ENVID then checks them all together.
    if (!display_on()) return;
    std::vector<std::string> problems;
    if (std::string why = unsupported(); !why.empty()) problems.push_back(why);
    Scan s = scan_of(value(LCDCON1), value(LCDCON2), value(LCDSADDR1), value(LCDSADDR2), value(LCDSADDR3));
    if (s.width != Picture::kWidth || s.lines != Picture::kHeight)
        problems.push_back("LCDCON2 sends " + std::to_string(s.width) + " x " + std::to_string(s.lines) +
                           " pixels but the panel is 320 x 240: what the scan does not cover shows white");
    // Both sides count pixels. The minimum keeps a scan wider than the panel from asking for more
    // than the 320 pixels that can be seen.
    if (s.line_bytes * 2 < std::min<unsigned>(s.width, Picture::kWidth))
        problems.push_back("LCDSADDR3 PAGEWIDTH holds " + std::to_string(s.line_bytes * 2) +
                           " pixels a line, fewer than the " + std::to_string(s.width) +
                           " the controller sends: the rest of each line shows white");
    std::uint32_t frame_bytes = s.stride * s.lines;
    // s.length is known only modulo the bank size, so the product must be reduced the same way. It
    // can be larger than a bank: the largest stride, 6140 bytes, times 1024 lines is 6287360.
    if (s.length != frame_bytes % kBankBytes)
        problems.push_back("LCDBASEL ends the frame " + std::to_string(s.length) + " bytes after its start, but " +
                           std::to_string(s.lines) + " lines " + std::to_string(s.stride) + " bytes apart take " +
                           std::to_string(frame_bytes) + ": lines past LCDBASEL show white");
    // Asks for the bytes up to the nearer of the frame end and the last line, and for at least
    // one, so that an empty frame still has its start address tested.
    if (!cpu_.host_pointer(s.bank | s.start, std::max(1u, std::min(s.length, frame_bytes))))
        problems.push_back("the frame at " + hex_address(s.bank | s.start) + " is not in SDRAM: the panel shows white");
    // The whole text is the key, numbers included: the same problem is warned about once, but one
    // with another size or address counts as new.
    for (const std::string& problem : problems)
        if (warned_.insert(problem).second) diagnostics().warn("LCD controller: " + problem);
}

// Starts from an all-white picture and fills in only what the scan reaches, so each early exit or
// skipped pixel leaves white, even with INVVD set.
Picture LcdController::picture() const {
    Picture picture;
    if (!display_on() || !unsupported().empty()) return picture;
    Scan s = scan_of(value(LCDCON1), value(LCDCON2), value(LCDSADDR1), value(LCDSADDR2), value(LCDSADDR3));
    unsigned lines = std::min<unsigned>(s.lines, Picture::kHeight);
    // Stops at the shortest of what is sent, what the panel has and what PAGEWIDTH holds. This
    // also keeps x / 2 below the stride, so a line never reads into the next one.
    unsigned width = std::min<unsigned>({s.width, Picture::kWidth, s.line_bytes * 2});
    for (unsigned y = 0; y < lines; ++y)
        for (unsigned x = 0; x < width; ++x) {
            std::uint32_t offset = y * s.stride + x / 2;
            // Offsets never fall as the scan goes on, so everything after the first one past the
            // end is past it too, and the picture is finished.
            if (offset >= s.length) return picture;
            // The controller fetches whole words and takes their pixels from the most significant
            // nibble down; BSWP first swaps the word's bytes, which on this little-endian
            // processor puts them in address order.
            std::uint32_t in_bank = (s.start + offset) & (kBankBytes - 1);
            // Without BSWP, in_bank ^ 3 reverses the bytes within each word: addresses 0, 1, 2, 3
            // read bytes 3, 2, 1, 0, which puts the most significant byte first.
            const std::uint8_t* byte = cpu_.host_pointer(s.bank | (s.swap ? in_bank : in_bank ^ 3), 1);
            // A byte without host memory leaves its pixel white, and the scan goes on, since later
            // bytes may have some.
            if (!byte) continue;
            std::uint8_t level = (x & 1) ? *byte & 0xF : *byte >> 4;
            picture.levels[y * Picture::kWidth + x] = s.invert ? 15 - level : level;
        }
    return picture;
}

// Saving the texts keeps a restored machine from repeating warnings it has already given.
void LcdController::model_state(StateArchive& archive) { archive(warned_); }

}  // namespace emu
