#include "bare_engine.hpp"

#include <unicorn/unicorn.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

constexpr std::uint32_t kRamSize = 8 << 20;

void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) throw std::runtime_error(std::string("bare engine: ") + what + ": " + uc_strerror(err));
}

void count_block(uc_engine*, std::uint64_t, std::uint32_t size, void* count) {
    *static_cast<std::uint64_t*>(count) += size / 4;
}

}  // namespace

BareRun run_on_bare_engine(std::span<const std::uint32_t> code, std::uint32_t ram_base, std::uint32_t code_address,
                           std::span<const std::uint8_t> data, std::uint32_t data_address, std::uint32_t a0,
                           std::uint32_t a1, std::uint32_t a2, bool counting) {
    std::unique_ptr<std::uint8_t[]> ram(new std::uint8_t[kRamSize]());
    std::memcpy(&ram[code_address - ram_base], code.data(), code.size_bytes());
    std::memcpy(&ram[data_address - ram_base], data.data(), data.size());
    uc_engine* uc = nullptr;
    check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc), "uc_open");
    const std::unique_ptr<uc_engine, decltype(&uc_close)> engine(uc, &uc_close);
    check(uc_ctl_set_cpu_model(uc, UC_CPU_ARM_TI925T), "selecting the ARMv4T model");
    check(uc_mem_map_ptr(uc, ram_base, kRamSize, UC_PROT_ALL, ram.get()), "mapping RAM");
    // The call returns to the last word of RAM, where the run stops.
    const std::uint32_t stop = ram_base + kRamSize - 4, sp = ram_base + kRamSize - 0x100;
    const int ids[] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_SP, UC_ARM_REG_LR};
    std::uint32_t values[] = {a0, a1, a2, sp, stop};
    void* pointers[] = {&values[0], &values[1], &values[2], &values[3], &values[4]};
    check(uc_reg_write_batch(uc, const_cast<int*>(ids), pointers, 5), "setting the arguments");
    std::uint64_t count = 0;
    uc_hook hook;
    if (counting)
        check(uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&count_block), &count, 1, 0), "block hook");
    const auto start = std::chrono::steady_clock::now();
    check(uc_emu_start(uc, code_address, stop, 0, 0), "running");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uint32_t r0 = 0;
    uc_reg_read(uc, UC_ARM_REG_R0, &r0);
    return {seconds, r0};
}

}  // namespace bench
