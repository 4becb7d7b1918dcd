// The messages of QEMU's machine protocol as the control socket speaks it: a request read from
// one JSON value of the input stream, and the lines the server sends, each a JSON object in
// ASCII (every other character escaped) ended by CR LF:
//   {"QMP": {"version": {...}, "capabilities": ["oob"]}}          the greeting
//   {"return": VALUE, "id": ID}                                    a command's success
//   {"error": {"class": CLASS, "desc": TEXT}, "id": ID}            its failure
//   {"event": NAME, "data": {...}, "timestamp": {"seconds", "microseconds"}}
// A request's id is any JSON value of at most kIdLimit bytes, given back with its reply; a
// request refused before its id could be read is answered without one.
#pragma once

#include "front/control/command_table.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace emu {

struct QmpRequest {
    std::string command;
    nlohmann::json arguments = nlohmann::json::object();
    std::optional<nlohmann::json> id;
    bool out_of_band = false;  // "exec-oob" rather than "execute"
};

struct QmpRefusal {
    RefusedRequest refusal;
    std::optional<nlohmann::json> id;
};

inline constexpr std::size_t kIdLimit = 1024;

// A request from a value of the input stream (JsonStream bounds its size and depth).
std::variant<QmpRequest, QmpRefusal> read_request(std::string_view json_text);

nlohmann::json qmp_greeting();
nlohmann::json qmp_return(nlohmann::json value, const std::optional<nlohmann::json>& id);
// `desc` may quote what the board sent, in its ISO 8859-1, beside UTF-8: it is sent as UTF-8.
nlohmann::json qmp_error(const std::string& error_class, const std::string& desc,
                         const std::optional<nlohmann::json>& id);
// `wall_microseconds` since the Unix epoch; the data carries the board's virtual time too.
nlohmann::json qmp_event(const std::string& name, nlohmann::json data, std::int64_t wall_microseconds);

// The line a message is sent as, CR LF included; a text that is no UTF-8 after all is sent
// with U+FFFD where it fails, never refused.
std::string qmp_line(const nlohmann::json& message);

}  // namespace emu
