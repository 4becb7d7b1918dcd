/*
 * Gives each test an emulated board running the real firmware image, and the means to call its
 * functions and look into its memory. A test first starts a board, either directly with kiosk.elf
 * loaded or at reset with a flash image whose boot program has to reach main. Calls, memory access
 * and scratch space all go through that board, so none of them works before a start. Bytes sent on
 * UART0 gather in one string until the test takes them. At the end, register accesses that were
 * refused and misaligned accesses fail the test, even if its own checks passed.
 */
#include "harness/board_fixture.hpp"

#include "board/host_call.hpp"
#include "front/app/memory_images.hpp"
#include "front/files/elf_file.hpp"
#include "front/files/flash_file.hpp"

#include <cstdlib>
#include <cstring>

namespace boardtest {
namespace {
// Scratch memory for test arguments: well above the image, below the pictures' first slot
// would be too tight, so it sits between the last picture and the syllable bank.
constexpr std::uint32_t kScratchBase = emu::kFreeBetweenImages.base;
// The first address past the region: the scratch pointer may reach it but not go beyond.
constexpr std::uint32_t kScratchEnd = emu::kFreeBetweenImages.end();
}  // namespace

// An unknown name marks the test as failed but does not stop it; the caller goes on with address
// 0.
std::uint32_t register_address(std::string_view name) {
    for (const emu::fw::SpecialRegister& r : emu::fw::kSpecialRegisters)
        if (r.name == name) return r.address;
    ADD_FAILURE() << "s3c44b0x.h names no register " << name;
    return 0;
}

// The environment variable wins over the built-in directory, so the same test program can run
// against another set of images.
std::string image_dir() {
    if (const char* dir = std::getenv("KIOSK_IMAGE_DIR")) return dir;
    return KIOSK_IMAGE_DIR;
}

// Both kinds of start come through here, and a test may start several boards in turn. It must be
// called from within a running test, because the coverage is labelled with the current test's
// name, as in FontTest.NumbersDrawTheirDigitsWithoutPaddingOrPrefix.
void BoardTest::new_board(const emu::BoardOptions& options) {
    // The coverage lets the old board go before it is destroyed, and follows the new one.
    if (coverage_) coverage_->detach();
    board = std::make_unique<emu::Board>(options);
    // Drops the diagnostics' messages. A test that wants them sets its own sink after the start,
    // since each new board gets this silent one again.
    board->diagnostics.sink = [](const std::string&) {};
    image = std::make_unique<emu::ElfImage>(emu::read_elf(image_dir() + "/kiosk.elf"));
    if (!coverage_) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        coverage_ = emu::SuiteCoverage::from_environment(image_dir() + "/kiosk.elf",
                                                         std::string(test->test_suite_name()) + "." + test->name());
    }
    // The environment may ask for no coverage, in which case the pointer is still null.
    if (coverage_) coverage_->attach(*board);
}

void BoardTest::start(bool with_media, const emu::BoardOptions& options) {
    new_board(options);
    board->load(*image);
    if (with_media)
        for (const emu::MemoryImage& m : emu::read_manifest(image_dir() + "/manifest.txt"))
            emu::load_memory_image(*board, m);
    board->boot();
    board->uart0.transmitted.connect([this](std::uint8_t byte) { serial_.push_back(static_cast<char>(byte)); });
    scratch_next_ = kScratchBase;
    // No boot program runs ahead of the kiosk in a direct start, so there is no time or
    // instruction count to subtract. After a flash start run_to_main fills both in.
    main_at = 0;
    instructions_to_main = 0;
}

void BoardTest::start_at_reset(const emu::BoardOptions& options) {
    start_at_reset(emu::read_flash_image(image_dir() + "/flash.bin"), options);
}

// Leaves the board at reset, so a test can set the clock or breakpoints before running it. The
// caller's options are kept except for the start, which is forced to Reset.
void BoardTest::start_at_reset(const std::vector<std::uint8_t>& flash, const emu::BoardOptions& options) {
    emu::BoardOptions from_reset = options;
    from_reset.start = emu::Start::Reset;
    new_board(from_reset);
    // The names the emulator gives a flash boot: the boot program's as well as the kiosk's.
    emu::add_boot_program_names(*image, flash, image_dir() + "/boot.elf");
    board->load_flash(flash);
    // The board gets only the names from the ELF image. Unlike start(), nothing loads the kiosk
    // into memory here: it has to come out of the flash.
    board->use_symbols(*image);
    board->boot();
    board->uart0.transmitted.connect([this](std::uint8_t byte) { serial_.push_back(static_cast<char>(byte)); });
    scratch_next_ = kScratchBase;
}

void BoardTest::run_to_main(emu::Time limit) {
    const std::uint32_t main = symbol("main");
    board->cpu.add_breakpoint(main);
    const emu::Board::Outcome outcome = board->run_until(board->now() + limit);
    // Removed before the checks, so that a later run does not stop at main again, even when this
    // one failed.
    board->cpu.remove_breakpoint(main);
    ASSERT_EQ(outcome, emu::Board::Outcome::Breakpoint)
        << "the boot program did not enter main within " << emu::format_duration(limit) << "; pc at "
        << image->describe(board->cpu.pc()) << " " << board->cpu.bus_error() << "; serial: " << serial_;
    // Another breakpoint set by the test would give the same outcome, so the address is checked
    // too.
    ASSERT_EQ(board->cpu.pc(), main);
    main_at = board->now();
    instructions_to_main = board->cpu.instructions();
    // Puts the clock's next carry a full second after main, however long the boot took, so that
    // the kiosk's timing does not depend on the boot's length.
    board->rtc.set_next_carry(main_at + emu::kTicksPerSecond);
}

void BoardTest::start_from_flash(const emu::BoardOptions& options) {
    start_at_reset(options);
    run_to_main();
    // Throws away the boot program's report; the test then sees only what is sent from main on.
    take_serial();
}

void BoardTest::TearDown() {
    if (coverage_) coverage_->detach();
    // A test that never started a board has nothing to check.
    if (!board) return;
    EXPECT_EQ(board->diagnostics.refused_count(), 0u)
        << "the firmware made register accesses the chip would refuse or no model implements";
    for (const emu::RefusedAccess& a : board->diagnostics.refused_accesses())
        ADD_FAILURE() << "refused " << a.size * 8 << "-bit " << (a.write ? "write" : "read") << " of "
                      << (a.register_name.empty() ? "nothing" : a.register_name) << " at 0x" << std::hex << a.address
                      << " (pc 0x" << a.pc << ")";
    EXPECT_EQ(board->diagnostics.misaligned_count(), 0u) << "the firmware made misaligned accesses";
}

// Calling is split in two so that a test can act on the board between the setup of a call and its
// return; call() does both at once.
void BoardTest::begin_call(const std::string& name, std::initializer_list<std::uint32_t> args) {
    emu::begin_host_call(*board, symbol(name), args);
}

std::uint32_t BoardTest::finish_call(emu::Time limit) {
    auto result = emu::finish_host_call(*board, limit);
    EXPECT_TRUE(result.has_value()) << "the call did not return within " << emu::format_duration(limit) << "; pc at "
                                    << image->describe(board->cpu.pc()) << " " << board->cpu.bus_error();
    // A call that ran out of time returns 0 after recording the failure, so a 0 counts as a result
    // only if the test has not failed here.
    return result.value_or(0);
}

std::uint32_t BoardTest::call(const std::string& name, std::initializer_list<std::uint32_t> args, emu::Time limit) {
    begin_call(name, args);
    return finish_call(limit);
}

std::uint32_t BoardTest::peek32(std::uint32_t address) {
    if (std::uint8_t* p = board->cpu.host_pointer(address, 4)) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // A register, as the debugger sees it: without the read's effects.
    std::uint32_t v = 0;
    // Puts the bytes together lowest address first: 78 56 34 12 becomes 0x12345678. A byte that
    // cannot be peeked fails the test and counts as 0.
    for (unsigned i = 0; i < 4; ++i) {
        std::optional<std::uint8_t> byte = board->bus.peek_byte(address + i);
        if (!byte) ADD_FAILURE() << "no register at 0x" << std::hex << address + i;
        v |= static_cast<std::uint32_t>(byte.value_or(0)) << (8 * i);
    }
    return v;
}

std::uint8_t BoardTest::peek8(std::uint32_t address) {
    if (std::uint8_t* p = board->cpu.host_pointer(address, 1)) return *p;
    std::optional<std::uint8_t> byte = board->bus.peek_byte(address);
    if (!byte) ADD_FAILURE() << "no register at 0x" << std::hex << address;
    return byte.value_or(0);
}

// Memory is changed directly, but anything else is written over the bus as one 4-byte access, so a
// register reacts to it, unlike the peeks above.
void BoardTest::poke32(std::uint32_t address, std::uint32_t value) {
    if (std::uint8_t* p = board->cpu.host_pointer(address, 4)) std::memcpy(p, &value, 4);
    else board->bus.write(address, value, 4);
}

void BoardTest::poke8(std::uint32_t address, std::uint8_t value) {
    if (std::uint8_t* p = board->cpu.host_pointer(address, 1)) *p = value;
    else board->bus.write(address, value, 1);
}

std::uint32_t BoardTest::scratch(std::uint32_t bytes) {
    std::uint32_t at = scratch_next_;
    // Rounds up to a multiple of 8: from an aligned address, 5 bytes advance the pointer by 8 and
    // 9 bytes by 16. Nothing is given back until the next start.
    scratch_next_ = (scratch_next_ + bytes + 7) & ~7u;
    EXPECT_LE(scratch_next_, kScratchEnd) << "test scratch memory exhausted";
    std::memset(board->cpu.host_pointer(at, bytes), 0, bytes);
    return at;
}

std::uint32_t BoardTest::scratch_string(const std::string& text) {
    std::uint32_t at = scratch(static_cast<std::uint32_t>(text.size() + 1));
    // The terminating zero is not copied: scratch() reserved one byte more and cleared it.
    std::memcpy(board->cpu.host_pointer(at, static_cast<std::uint32_t>(text.size())), text.data(), text.size());
    return at;
}

// Swapping empties the store, so each call returns only what arrived since the one before.
std::string BoardTest::take_serial() {
    std::string s;
    s.swap(serial_);
    return s;
}

}  // namespace boardtest
