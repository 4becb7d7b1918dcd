/*
 * Finds peripheral registers by name or by block and turns them into values and text that can be
 * printed. Both lookups go through the same path: each_register walks a device's registers,
 * same_name picks the matches, and view_of takes a snapshot of the value with peek and splits it
 * into fields. format_register works on such a snapshot alone and never touches the device.
 */
#include "front/debugger/register_view.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace emu {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal would read past a shorter b.
    // The casts matter since std::toupper is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

RegisterView view_of(Device& device, unsigned index, unsigned element) {
    const Register& r = device.registers()[index];
    const std::uint32_t offset = r.offset + element * r.stride;
    RegisterView v{device.register_name(index, element),
                   device.identifier(),
                   r.description,
                   device.base() + offset,
                   device.peek(offset),
                   {}};
    if (v.value)
        for (const Field& f : r.fields) {
            // Shifting a 32-bit value by 32 is undefined, so a full-width field gets its mask
            // directly. With lsb 4 and width 3 the mask is 7, and a value of 0x50 gives 5.
            const std::uint32_t mask = f.width >= 32 ? 0xFFFFFFFFu : (1u << f.width) - 1;
            v.fields.push_back({f.name, f.description, f.lsb, f.width, (*v.value >> f.lsb) & mask});
        }
    return v;
}

template <typename Visit>
void each_register(Device& device, Visit visit) {
    const auto registers = device.registers();
    for (unsigned i = 0; i < registers.size(); ++i)
        for (unsigned e = 0; e < registers[i].count; ++e) visit(i, e);
}

}  // namespace

std::optional<RegisterView> find_register(Board& board, std::string_view name) {
    for (Device* device : board.devices()) {
        std::optional<RegisterView> found;
        each_register(*device, [&](unsigned i, unsigned e) {
            // The walk cannot be stopped early, so the check on found keeps the first match.
            if (!found && same_name(device->register_name(i, e), name)) found = view_of(*device, i, e);
        });
        if (found) return found;
    }
    return std::nullopt;
}

std::vector<RegisterView> block_registers(Board& board, std::string_view block) {
    std::vector<RegisterView> views;
    for (Device* device : board.devices())
        if (same_name(device->identifier(), block))
            each_register(*device, [&](unsigned i, unsigned e) { views.push_back(view_of(*device, i, e)); });
    return views;
}

std::vector<std::string_view> block_names(const Board& board) {
    std::vector<std::string_view> names;
    for (Device* device : board.devices())
        if (std::find(names.begin(), names.end(), device->identifier()) == names.end())
            names.push_back(device->identifier());
    return names;
}

std::string format_register(const RegisterView& view) {
    char head[64];
    std::snprintf(head, sizeof head, "%-10s 0x%08X = ", view.name.c_str(), view.address);
    std::string line = head;
    if (!view.value) return line + "(write-only: nothing to read)";
    char value[16];
    std::snprintf(value, sizeof value, "0x%08X", *view.value);
    line += value;
    for (const FieldView& f : view.fields) {
        char text[24];
        // Fields of up to four bits print in decimal, wider ones in hex: 17 in a five-bit field
        // shows as =0x11.
        std::snprintf(text, sizeof text, f.width > 4 ? "=0x%X" : "=%u", f.value);
        line += (&f == &view.fields.front() ? "  " : " ") + std::string(f.name) + text;
    }
    return line;
}

}  // namespace emu
