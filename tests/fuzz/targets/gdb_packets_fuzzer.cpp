// The GDB stub's packet layer on an arbitrary byte stream, without a socket: the framer never
// keeps more than the packet size it advertises, a packet's payload comes with its escapes
// undone, and every argument form the commands use parses or is refused without fault.
#include "front/debugger/gdb_packets.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "gdb packets: %s\n", what);
    std::abort();
}

void parse_arguments(const std::string& payload) {
    if (payload.empty()) return;
    const std::string args = payload.substr(1);
    std::uint32_t address = 0, length = 0;
    if (emu::parse_range(args.substr(0, args.find(':')), address, length) && payload[0] == 'm' && length == 0) return;
    (void)emu::parse_hex(args.substr(0, args.find('=')));
    for (std::size_t at = 0; at + 8 <= args.size() && at < 18 * 8; at += 8) (void)emu::parse_hex_le(args.substr(at, 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    emu::GdbFramer framer;
    for (std::size_t i = 0; i < size; ++i) {
        const auto frame = framer.take(data[i]);
        if (!frame) continue;
        if (frame->payload.size() > emu::kGdbPacketSize) fail("a payload over the packet size was kept");
        if (frame->kind != emu::GdbFramer::Kind::Packet && frame->kind != emu::GdbFramer::Kind::BadChecksum &&
            !frame->payload.empty())
            fail("a frame that is no packet carries a payload");
        parse_arguments(frame->payload);
    }
    return 0;
}
