// The CPU-bound workload (../cpu_workload.hpp, the very words the emulator and the bare engine
// run) as a bare-metal image for qemu-system-arm, the peer row of kiosk_bench --engine. Every
// word of the workload's buffer is the same as in kiosk_bench's runs, so the CRC must match.
//
// It talks to QEMU only through ARM semihosting (-semihosting): the repeats come as the command
// line (-append N), the CRC leaves as a line on QEMU's standard error, and SYS_EXIT ends QEMU at
// once, so a run's wall time is QEMU's start-up and the workload, nothing else.
#include "../cpu_workload.hpp"

namespace {

constexpr std::uint32_t kSysWrite0 = 0x04, kSysGetCmdline = 0x15, kSysExit = 0x18;
constexpr std::uint32_t kApplicationExit = 0x20026, kRunTimeErrorUnknown = 0x20023;  // QEMU exits 0 / 1

char line[512];  // the command line; the file name QEMU puts first is a whole path
alignas(4) std::uint8_t buffer[bench::kWorkloadBytes + 1024];  // the data, then the kilobyte copied

// SVC 0x123456 in ARM state: QEMU takes the call before any exception, so lr_svc is kept.
std::uint32_t semihost(std::uint32_t op, const void* argument) {
    register std::uint32_t r0 asm("r0") = op;
    register const void* r1 asm("r1") = argument;
    asm volatile("svc 0x123456" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

[[noreturn]] void finish(std::uint32_t reason) {
    semihost(kSysExit, reinterpret_cast<const void*>(reason));  // a 32-bit caller passes the reason itself
    for (;;) {}
}

[[noreturn]] void fail(const char* why) {
    semihost(kSysWrite0, why);
    finish(kRunTimeErrorUnknown);
}

}  // namespace

extern "C" [[noreturn]] void peer_main() {
    struct {
        char* text;
        std::uint32_t size;
    } cmdline = {line, sizeof line};
    if (semihost(kSysGetCmdline, &cmdline) != 0) fail("qemu_peer: no command line (run it with -append REPEATS)\n");
    // QEMU puts the image's file name before the -append text: the repeats are the last word.
    const char* word = line;
    for (const char* c = line; *c != 0; ++c)
        if (*c == ' ') word = c + 1;
    std::uint32_t repeats = 0;
    for (const char* c = word; *c >= '0' && *c <= '9'; ++c)
        repeats = repeats * 10 + static_cast<std::uint32_t>(*c - '0');
    if (repeats == 0) fail("qemu_peer: the command line is not a number of repeats above 0\n");

    bench::fill_workload_data(buffer);
    using Workload = std::uint32_t (*)(std::uint8_t*, std::uint32_t, std::uint32_t);
    const std::uint32_t crc = reinterpret_cast<Workload>(reinterpret_cast<std::uintptr_t>(bench::kWorkload))(
        buffer, bench::kWorkloadBytes, repeats);

    char text[] = "crc 00000000\n";
    for (int i = 0; i < 8; ++i) text[4 + i] = "0123456789abcdef"[(crc >> (28 - 4 * i)) & 15];
    semihost(kSysWrite0, text);
    finish(kApplicationExit);
}

// QEMU enters at the ELF's entry in a privileged mode with no stack.
asm(R"(
    .section .text.start, "ax"
    .global _start
_start:
    ldr sp, =__stack_top
    bl peer_main
    .ltorg
)");
