/*
 * Decides whether the memory parts on the banks can be used with the bus settings the firmware has
 * programmed. Attaching a part and writing a register both end in update(), which works out a
 * refusal text for each bank from the registers, the attached parts and, for SDRAM, the current
 * memory clock. An empty text means there is no objection. When the SDRAM bank's text changes,
 * sdram_changed passes on the new state and reason. The texts and mode_set_ are saved with the
 * machine, and check_loaded() compares the loaded texts with freshly computed ones.
 */
#include "memory_controller.hpp"

#include <cstdio>

namespace emu {
namespace {

// clang-format off
constexpr Field kBwsconFields[] = {
    {"ENDIAN", 0, 1, "the ENDIAN pin: 0 little-endian"},
    {"DW0", 1, 2, "bank 0's width from the OM pins: 0 8, 1 16, 2 32 bits"},
    {"DW1", 4, 2, "bank 1's width: 0 8, 1 16, 2 32 bits"}, {"WS1", 6, 1}, {"ST1", 7, 1},
    {"DW2", 8, 2}, {"WS2", 10, 1}, {"ST2", 11, 1},
    {"DW3", 12, 2}, {"WS3", 14, 1}, {"ST3", 15, 1},
    {"DW4", 16, 2}, {"WS4", 18, 1}, {"ST4", 19, 1},
    {"DW5", 20, 2}, {"WS5", 22, 1}, {"ST5", 23, 1},
    {"DW6", 24, 2}, {"WS6", 26, 1}, {"ST6", 27, 1},
    {"DW7", 28, 2}, {"WS7", 30, 1}, {"ST7", 31, 1},
};
// clang-format on
// clang-format off
constexpr Field kBankconFields[] = {
    {"PMC", 0, 2, "page mode"},       {"Tpac", 2, 2, "page mode access"}, {"Tcah", 4, 2, "address hold"},
    {"Toch", 6, 2, "chip select hold"}, {"Tacc", 8, 3, "access cycle"},   {"Tcos", 11, 2, "chip select set-up"},
    {"Tacs", 13, 2, "address set-up"},
};
// clang-format on
// For MT 0 (ROM or SRAM) bits 14..0 are the timings of BANKCON0-5.
// clang-format off
constexpr Field kBankcon67Fields[] = {
    {"SCAN", 0, 2, "SDRAM column address: 0 8, 1 9, 2 10 bits"},
    {"Trcd", 2, 2, "SDRAM RAS to CAS: 0 2, 1 3, 2 4 clocks"},
    {"MT", 15, 2, "memory type: 0 ROM or SRAM, 1 FP DRAM, 2 EDO DRAM, 3 SDRAM"},
};
// clang-format on
// clang-format off
constexpr Field kRefreshFields[] = {
    {"COUNTER", 0, 11, "a refresh every 2^11 - COUNTER + 1 clocks"},
    {"Tchr", 16, 2, "DRAM CAS hold"},
    {"Trc", 18, 2, "SDRAM row cycle: 0 4, 1 5, 2 6, 3 7 clocks"},
    {"Trp", 20, 2, "SDRAM precharge: 0 2, 1 3, 2 4 clocks"},
    {"TREFMD", 22, 1, "0 auto refresh, 1 self refresh"},
    {"REFEN", 23, 1, "refresh on"},
};
// clang-format on
// clang-format off
constexpr Field kBanksizeFields[] = {
    {"BK76MAP", 0, 3, "banks 6 and 7 each: 0 32 MB, 4 2 MB, 5 4 MB, 6 8 MB, 7 16 MB"},
    {"SCLKEN", 4, 1, "SCLK only during SDRAM accesses"},
};
// clang-format on
// clang-format off
constexpr Field kMrsrFields[] = {
    {"BL", 0, 3, "burst length: 0 (one)"}, {"BT", 3, 1, "burst type: 0 sequential"},
    {"CL", 4, 3, "CAS latency in clocks: 1, 2 or 3"}, {"TM", 7, 2, "test mode: 0 mode register set"},
    {"WBL", 9, 1, "write burst length: 0 as BL"},
};
// clang-format on

constexpr Register bankcon(std::string_view name, std::uint32_t offset, std::string_view description) {
    // The reset value 0x0700 sets Tacc, bits 10..8, to 7 and leaves the other timings 0.
    return {.name = name,
            .offset = offset,
            .description = description,
            .reset = 0x0700,
            .writable = 0x7FFF,
            .fields = kBankconFields};
}
constexpr Register bankcon67(std::string_view name, std::uint32_t offset, std::string_view description) {
    // The reset value 0x18008 already selects SDRAM: MT (bits 16..15) is 3, Trcd (bits 3..2) is 2
    // for 4 clocks, and SCAN is 0 for 8 column bits. All 17 bits are writable because with MT 0
    // the low 15 hold the other banks' timings.
    return {.name = name,
            .offset = offset,
            .description = description,
            .reset = 0x18008,
            .writable = 0x1FFFF,
            .fields = kBankcon67Fields};
}
constexpr Register mrsr(std::string_view name, std::uint32_t offset, std::string_view description) {
    return {.name = name, .offset = offset, .description = description, .writable = 0x3FF, .fields = kMrsrFields};
}

// BWSCON's bits 2..0 read the pins: the S3CEV40 straps bank 0, its 16-bit flash, 16 bits wide
// (DW0 = 1) and the processor little-endian.
constexpr std::uint32_t kPins = 0x2;

// clang-format off
constexpr Register kRegisters[] = {
    {.name = "BWSCON", .offset = 0x00, .description = "Bus width and wait control", .reset = kPins,
     .writable = 0xFFFFFFF0, .read_only = 0x7, .fields = kBwsconFields},
    bankcon("BANKCON0", 0x04, "Bank 0 control"),
    bankcon("BANKCON1", 0x08, "Bank 1 control"),
    bankcon("BANKCON2", 0x0C, "Bank 2 control"),
    bankcon("BANKCON3", 0x10, "Bank 3 control"),
    bankcon("BANKCON4", 0x14, "Bank 4 control"),
    bankcon("BANKCON5", 0x18, "Bank 5 control"),
    bankcon67("BANKCON6", 0x1C, "Bank 6 control"),
    bankcon67("BANKCON7", 0x20, "Bank 7 control"),
    {.name = "REFRESH", .offset = 0x24, .description = "SDRAM refresh control", .reset = 0xAC0000,
     .writable = 0xFF07FF, .fields = kRefreshFields},
    {.name = "BANKSIZE", .offset = 0x28, .description = "Bank 6 and 7 sizes", .writable = 0x17,
     .fields = kBanksizeFields},
    mrsr("MRSRB6", 0x2C, "SDRAM mode of bank 6"),
    mrsr("MRSRB7", 0x30, "SDRAM mode of bank 7"),
};
// clang-format on
constexpr unsigned BWSCON = register_index(kRegisters, "BWSCON"), BANKCON6 = register_index(kRegisters, "BANKCON6"),
                   REFRESH = register_index(kRegisters, "REFRESH"), BANKSIZE = register_index(kRegisters, "BANKSIZE"),
                   MRSRB6 = register_index(kRegisters, "MRSRB6");

// Indexed by bank number. A table is needed because DW0 starts at bit 1, while DW1 to DW7 start at
// four times their number.
constexpr Field kBankWidth[8] = {field(kBwsconFields, "DW0"), field(kBwsconFields, "DW1"), field(kBwsconFields, "DW2"),
                                 field(kBwsconFields, "DW3"), field(kBwsconFields, "DW4"), field(kBwsconFields, "DW5"),
                                 field(kBwsconFields, "DW6"), field(kBwsconFields, "DW7")};
constexpr Field kColumns = field(kBankcon67Fields, "SCAN"), kRasToCas = field(kBankcon67Fields, "Trcd"),
                kMemoryType = field(kBankcon67Fields, "MT");
constexpr Field kRefreshCount = field(kRefreshFields, "COUNTER"), kRowCycle = field(kRefreshFields, "Trc"),
                kPrecharge = field(kRefreshFields, "Trp"), kSelfRefresh = field(kRefreshFields, "TREFMD"),
                kRefreshOn = field(kRefreshFields, "REFEN");
constexpr Field kBanks76Map = field(kBanksizeFields, "BK76MAP");
constexpr Field kBurstLength = field(kMrsrFields, "BL"), kBurstType = field(kMrsrFields, "BT"),
                kCasLatency = field(kMrsrFields, "CL"), kTestMode = field(kMrsrFields, "TM"),
                kWriteBurstLength = field(kMrsrFields, "WBL");
// The 0 also tells the messages to say "reserved width" instead of giving a number of bits.
constexpr unsigned kWidthBits[4] = {8, 16, 32, 0};  // DWn; 3 is reserved
constexpr std::uint32_t kSdramType = 3;
constexpr unsigned kColumnBits[4] = {8, 9, 10, 0};
// Code 3, which the field's text does not list, counts as 4 clocks, like code 2; the precharge
// table does the same.
constexpr unsigned kRasToCasClocks[4] = {2, 3, 4, 4};
constexpr unsigned kPrechargeClocks[4] = {2, 3, 4, 4};
constexpr unsigned kRowCycleClocks[4] = {4, 5, 6, 7};
constexpr std::uint32_t kMegabyte = 1u << 20;
// Indexed by BK76MAP. Codes 1 to 3 give 0, which the refusal words as a reserved size.
constexpr std::uint32_t kMapBytes[8] = {32 * kMegabyte, 0, 0, 0, 2 * kMegabyte, 4 * kMegabyte, 8 * kMegabyte,
                                        16 * kMegabyte};

// The text is cut at 239 characters. Arguments go straight to snprintf, so they must match the
// pattern, and a string has to be passed as a char pointer.
std::string format(const char* pattern, auto... values) {
    char text[240];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace

// The clock is kept by reference and must outlive the controller, since each SDRAM check reads its
// frequency anew.
MemoryController::MemoryController(ClockPower& clock, Diagnostics& diagnostics)
    : Device("memory controller", "MEMCTL", kRegisters, diagnostics), clock_(clock) {}

// bank is used directly as an index, so it must be a valid bank number. A part with an empty name
// counts as no part.
void MemoryController::attach_part(unsigned bank, const BankPart& part) {
    parts_[bank] = part;
    update();
}

void MemoryController::attach_sdram(const SdramPart& part) {
    sdram_ = part;
    // Must be set before update(): without it sdram_refusal() returns an empty text and no change
    // is signalled. A part attached before its mode is set thus announces at once that it is not
    // ready.
    has_sdram_ = true;
    update();
}

// A write of MRSRB6 counts only if BANKCON6 selects SDRAM at that moment, so the firmware must
// write BANKCON6 first; with another memory type the write clears mode_set_. A later change of
// BANKCON6 leaves it alone.
void MemoryController::write_register(unsigned index, unsigned, std::uint32_t) {
    // The set command goes to the SDRAM with the mode written: the part holds it from then on.
    if (index == MRSRB6) mode_set_ = kMemoryType.get(value(BANKCON6)) == kSdramType;
    // Follows the change of mode_set_, which sdram_refusal() reads.
    update();
}

void MemoryController::update() {
    // A copy, because the loop overwrites the text it is compared with.
    const std::string was = refusals_[kSdramBank];
    for (unsigned bank = 0; bank < kBanks; ++bank)
        refusals_[bank] = bank == kSdramBank ? sdram_refusal() : bank_refusal(bank);
    // Compares texts, not just readiness, so listeners also hear when the reason changes while the
    // part stays unusable. It runs after the loop, when the texts of all banks are up to date.
    if (has_sdram_ && refusals_[kSdramBank] != was) sdram_changed(sdram_ready(), refusals_[kSdramBank]);
}

// Only the width is compared. A 16-bit part on bank 1 needs DW1 = 1 in bits 5..4; with DW1 = 0 the
// bank is 8 bits wide, and the text names those bits.
std::string MemoryController::bank_refusal(unsigned bank) const {
    const BankPart& part = parts_[bank];
    if (part.name.empty()) return {};
    const unsigned lsb = kBankWidth[bank].lsb, width = kWidthBits[kBankWidth[bank].get(value(BWSCON))];
    if (width == part.data_bits) return {};
    // %.*s takes the name's length, so the name need not end in a null. The inner format() result
    // lives until the outer call has returned, which keeps its c_str() valid.
    return format(
        "%.*s on bank %u is not reachable: BWSCON makes the bank %s (DW%u, bits %u..%u); the part has %u "
        "data lines",
        static_cast<int>(part.name.size()), part.name.data(), bank,
        width ? format("%u bits wide", width).c_str() : "of a reserved width", bank, lsb + 1, lsb, part.data_bits);
}

// Gathers every objection rather than stopping at the first, so one message lists all that is left
// to set up. The text depends only on current state, which lets update() and check_loaded()
// compare it as a string.
std::string MemoryController::sdram_refusal() const {
    if (!has_sdram_) return {};
    const SdramPart& p = sdram_;
    const std::uint32_t bwscon = value(BWSCON), bankcon = value(BANKCON6), refresh = value(REFRESH),
                        banksize = value(BANKSIZE), mode = value(MRSRB6);
    // At 50 MHz a clock lasts 1000 / 50 = 20 ns. The limits of the part are in ns, so the same
    // register values can pass at one clock and fail at a faster one.
    const double mhz = static_cast<double>(clock_.mclk()) / 1e6, ns_per_clock = 1e3 / mhz;
    std::string why;
    auto add = [&why](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
    // A timing of `clocks` that must last at least `min_ns`.
    auto timing = [&](const char* what, unsigned clocks, unsigned min_ns, const char* field) {
        // An exact match passes: 2 clocks at 50 MHz last 40 ns, enough for a minimum of 40 but not
        // for 45.
        if (clocks * ns_per_clock >= min_ns) return;
        add(format("its %s of %u clocks lasts %.0f ns at %g MHz (%s); the part needs %u ns", what, clocks,
                   clocks * ns_per_clock, mhz, field, min_ns));
    };

    // With another memory type, SCAN and Trcd are not judged, since those bits then do not
    // describe SDRAM.
    if (kMemoryType.get(bankcon) != kSdramType) {
        add(format("BANKCON6 does not make bank 6 SDRAM (MT, bits 16..15, is %u; SDRAM is 3)",
                   kMemoryType.get(bankcon)));
    } else {
        if (kColumnBits[kColumns.get(bankcon)] != p.column_bits)
            add(format("BANKCON6 gives it %u-bit column addresses (SCAN, bits 1..0); the part's are %u bits",
                       kColumnBits[kColumns.get(bankcon)], p.column_bits));
        timing("RAS-to-CAS delay", kRasToCasClocks[kRasToCas.get(bankcon)], p.min_ras_to_cas_ns,
               "BANKCON6 Trcd, bits 3..2");
    }
    const unsigned width = kWidthBits[kBankWidth[kSdramBank].get(bwscon)];
    if (width != p.data_bits)
        add(format("BWSCON makes bank 6 %s (DW6, bits 25..24); the part has %u data lines",
                   width ? format("%u bits wide", width).c_str() : "of a reserved width", p.data_bits));
    // Only one of the three refresh objections is given: the interval matters only while auto
    // refresh is running.
    if (!kRefreshOn.is_set(refresh)) {
        add("refresh is off (REFRESH bit 23, REFEN): the part loses what it holds");
    } else if (kSelfRefresh.is_set(refresh)) {
        add("REFRESH puts the part in self-refresh (bit 22, TREFMD), where it takes no accesses");
    } else {
        // COUNTER has 11 bits, so the result stays between 2 and 2049 and cannot wrap. A count of
        // 1113 gives 936 clocks, 15.6 us at 60 MHz; a higher count refreshes more often.
        const unsigned every = 2049 - kRefreshCount.get(refresh);  // 2^11 - COUNTER + 1 clocks
        if (every * ns_per_clock > p.max_refresh_ns)
            add(
                format("REFRESH's count %u refreshes a row every %.1f us at %g MHz (COUNTER, bits 10..0); the part "
                       "needs one every %.1f us",
                       kRefreshCount.get(refresh), every * ns_per_clock / 1e3, mhz, p.max_refresh_ns / 1e3));
    }
    // Checked even when refresh is off. The reset value 0xAC0000 gives Trp 2, or 4 clocks, and Trc
    // 3, or 7 clocks.
    timing("precharge", kPrechargeClocks[kPrecharge.get(refresh)], p.min_precharge_ns, "REFRESH Trp, bits 21..20");
    timing("row cycle", kRowCycleClocks[kRowCycle.get(refresh)], p.min_row_cycle_ns, "REFRESH Trc, bits 19..18");
    const std::uint32_t mapped = kMapBytes[kBanks76Map.get(banksize)];
    if (mapped != p.bytes)
        add(format(
            "BANKSIZE maps banks 6 and 7 %s (BK76MAP, bits 2..0), the part is %u MB: its bank address lines "
            "would take the wrong address bits",
            mapped ? format("%u MB each", mapped / kMegabyte).c_str() : "at a reserved size", p.bytes / kMegabyte));
    // Until a mode has been sent, the contents of MRSRB6 are not judged, because the part does not
    // hold them yet.
    if (!mode_set_) {
        add("its mode register has not been set (the controller sets it when MRSRB6 is written with bank 6 as SDRAM)");
    } else {
        // CL is bits 6..4, so 0x20 is latency 2 and 0x30 latency 3, with all other fields 0. 0x21
        // is refused for its burst length, and 0x10 for latency 1.
        const std::uint32_t latency = kCasLatency.get(mode);
        if (kBurstLength.get(mode) != 0 || kBurstType.get(mode) != 0 || kTestMode.get(mode) != 0 ||
            kWriteBurstLength.get(mode) != 0 || (latency != 2 && latency != 3))
            add(
                format("MRSRB6 0x%X is not a mode the controller works with: burst length 1, sequential, CAS latency 2 "
                       "or 3, no test mode (0x20 or 0x30)",
                       mode));
    }
    // The empty text is the ready state, so the part's name is put in front only when there is
    // something to report.
    if (why.empty()) return {};
    return std::string(p.name) + " on bank 6 is not set up: " + why;
}

// mode_set_ cannot be worked out from the registers, as it depends on what BANKCON6 held when
// MRSRB6 was written. The texts are saved so that the next update() compares with the state
// listeners last heard.
void MemoryController::model_state(StateArchive& archive) { archive(mode_set_, refusals_); }

// Recomputes each text without storing it or calling sdram_changed. The same parts must be
// attached, and the registers, mode_set_ and the clock must already be restored, or the texts will
// differ.
void MemoryController::check_loaded(StateArchive& archive) const {
    for (unsigned bank = 0; bank < kBanks; ++bank)
        archive.check(refusals_[bank] == (bank == kSdramBank ? sdram_refusal() : bank_refusal(bank)),
                      "bank " + std::to_string(bank) + "'s readiness is not what its registers give");
}

}  // namespace emu
