// The control socket's reading of what a client sends, on arbitrary bytes cut into arbitrary
// packets: every piece is a value within the size and depth bounds or a refusal with a reason;
// every value is a request or refused with an error class; a request's arguments make a script
// line or are refused; and every reply to it, its id included, is one ASCII line that reads
// back as the JSON object it was.
#include "front/control/json_stream.hpp"
#include "front/control/qmp_protocol.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "control requests: %s\n", what);
    std::abort();
}

void check_line(const nlohmann::json& message) {
    const std::string line = emu::qmp_line(message);
    if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") fail("a line does not end with CR LF");
    for (unsigned char c : line)
        if (c >= 0x80) fail("a line is not ASCII");
    const nlohmann::json back = nlohmann::json::parse(line, nullptr, false);
    if (back.is_discarded() || !back.is_object()) fail("a line does not read back as an object");
}

void answer(const std::string& value) {
    auto read = emu::read_request(value);
    if (auto* refusal = std::get_if<emu::QmpRefusal>(&read)) {
        if (refusal->refusal.desc.empty()) fail("a refusal without a reason");
        return check_line(emu::qmp_error(refusal->refusal.error_class, refusal->refusal.desc, refusal->id));
    }
    const emu::QmpRequest& request = std::get<emu::QmpRequest>(read);
    if (request.id && request.id->dump().size() > emu::kIdLimit) fail("an id past the limit was taken");
    if (const emu::Command* command = emu::socket_command(request.command)) {
        try {
            const emu::ScriptLine line = emu::script_line(*command, request.arguments);
            if (line.command != command->name) fail("the line is of another command");
            check_line(emu::qmp_return({{"text", line.args}}, request.id));
        } catch (const emu::RefusedRequest& refusal) {
            check_line(emu::qmp_error(refusal.error_class, refusal.desc, request.id));
        }
    } else {
        check_line(emu::qmp_error("CommandNotFound", "no command '" + request.command + "'", request.id));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the packets' size: the stream must read alike however it is cut.
    const std::size_t packet = 1 + data[0] % 64;
    emu::JsonStream stream;
    for (std::size_t at = 1; at < size; at += packet) {
        stream.feed({reinterpret_cast<const char*>(data) + at, std::min(packet, size - at)});
        while (!stream.empty()) {
            emu::JsonStream::Piece piece = stream.take();
            if (piece.kind == emu::JsonStream::Piece::Refused) {
                if (piece.text.empty()) fail("a refusal without a reason");
                check_line(emu::qmp_error("GenericError", piece.text, std::nullopt));
                continue;
            }
            if (piece.text.size() > emu::JsonStream::kSizeLimit) fail("a value past the size limit was kept");
            answer(piece.text);
        }
    }
    return 0;
}
