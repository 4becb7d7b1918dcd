#include "front/control/qmp_protocol.hpp"

#include "front/host/serial_charset.hpp"

namespace emu {
namespace {

// The greeting's version has the form QEMU's query-version gives; its numbers are this
// protocol's own (2: QMP's framing, events and negotiation), and the package names the emulator.
constexpr int kProtocolMajor = 2, kProtocolMinor = 0;

QmpRefusal generic(std::string desc, std::optional<nlohmann::json> id = std::nullopt) {
    return {{"GenericError", std::move(desc)}, std::move(id)};
}

}  // namespace

std::variant<QmpRequest, QmpRefusal> read_request(std::string_view json_text) {
    nlohmann::json request = nlohmann::json::parse(json_text, nullptr, false);
    if (request.is_discarded())
        return generic("the request is no valid JSON: send {\"execute\": COMMAND, \"arguments\": {...}}");
    if (!request.is_object())
        return generic("a request is a JSON object: {\"execute\": COMMAND, \"arguments\": {...}}");
    std::optional<nlohmann::json> id;
    if (request.contains("id")) {
        const std::size_t size = request["id"].dump().size();
        if (size > kIdLimit)
            return generic("the request's id is " + std::to_string(size) + " bytes of JSON, and an id is at most " +
                           std::to_string(kIdLimit) + ": give a shorter one (a number counted up works)");
        id = request["id"];
    }
    QmpRequest out;
    out.id = id;
    for (const auto& [key, value] : request.items())
        if (key != "execute" && key != "exec-oob" && key != "arguments" && key != "id")
            return generic("a request has no member '" + key + "': it has execute (or exec-oob), arguments and id", id);
    if (request.contains("execute") == request.contains("exec-oob"))
        return generic(request.contains("execute") ? "a request has execute or exec-oob, not both"
                                                   : "the request names no command: give {\"execute\": COMMAND}",
                       id);
    out.out_of_band = request.contains("exec-oob");
    const nlohmann::json& command = request[out.out_of_band ? "exec-oob" : "execute"];
    if (!command.is_string()) return generic("the command's name must be a string", id);
    out.command = command.get<std::string>();
    if (request.contains("arguments")) {
        if (!request["arguments"].is_object()) return generic("\"arguments\" must be an object of named arguments", id);
        out.arguments = request["arguments"];
    }
    return out;
}

nlohmann::json qmp_greeting() {
    return {{"QMP",
             {{"version",
               {{"qemu", {{"major", kProtocolMajor}, {"minor", kProtocolMinor}, {"micro", 0}}},
                {"package", "s3cev40-emu"}}},
              {"capabilities", {"oob"}}}}};
}

nlohmann::json qmp_return(nlohmann::json value, const std::optional<nlohmann::json>& id) {
    nlohmann::json reply = {{"return", std::move(value)}};
    if (id) reply["id"] = *id;
    return reply;
}

nlohmann::json qmp_error(const std::string& error_class, const std::string& desc,
                         const std::optional<nlohmann::json>& id) {
    nlohmann::json reply = {{"error", {{"class", error_class}, {"desc", mixed_text_to_utf8(desc)}}}};
    if (id) reply["id"] = *id;
    return reply;
}

nlohmann::json qmp_event(const std::string& name, nlohmann::json data, std::int64_t wall_microseconds) {
    return {
        {"event", name},
        {"data", std::move(data)},
        {"timestamp", {{"seconds", wall_microseconds / 1'000'000}, {"microseconds", wall_microseconds % 1'000'000}}}};
}

std::string qmp_line(const nlohmann::json& message) {
    return message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + "\r\n";
}

}  // namespace emu
