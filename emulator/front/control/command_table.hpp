// Every command of the board, stated once: the script's commands, which the control socket takes
// too with named arguments, and the socket's own queries. query-commands answers with this
// table, and the table of commands in docs/scripts-and-tests.md is this table (a test holds the
// two equal: commands_markdown() is what the document shows).
#pragma once

#include "front/control/script_text.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace emu {

// How a named argument of the socket becomes words of the script's command.
enum class ArgumentForm {
    Value,         // a string or a number, as the script writes it ("4", "200ms", 0.5)
    Text,          // a text of characters (what the screen shows, what is spoken)
    Bytes,         // a text of console bytes: each character U+0000 to U+00FF is that byte
    Keyword,       // "within": the word, then the value
    Flag,          // "double": the word, when true
    Place,         // [X, Y] or "X,Y"
    PlaceKeyword,  // "at", then the place
    Count,         // N, joined to the place before it: "X,Y,N"
    Json,          // a socket command's own: any JSON value, checked by the command
};

struct CommandArgument {
    const char* name;
    ArgumentForm form;
    bool required;
};

struct Command {
    enum class Reach { Both, Script, Socket };
    const char* name;
    const char* syntax;  // the script's line ("press KEY [HOLD]"); empty for the socket's own
    std::vector<CommandArgument> arguments;
    const char* what;  // for the person who writes a script or a client
    Reach reach = Reach::Both;
    bool out_of_band = false;  // runs at once, even while another command runs the board
};

const std::vector<Command>& command_table();
// The command of that name that the socket takes, or nullptr.
const Command* socket_command(std::string_view name);

// A request refused: the error class and the description of the reply.
struct RefusedRequest {
    std::string error_class;
    std::string desc;
};

// The script line a command's named arguments make; throws RefusedRequest (GenericError) for an
// argument the command lacks, one it needs and lacks, or one of the wrong type.
ScriptLine script_line(const Command& command, const nlohmann::json& arguments);

// query-commands: [{"name", "script", "arguments": [{"name", "optional"}], "what"}, ...].
nlohmann::json commands_json();
// The documents' table of commands, in Markdown.
std::string commands_markdown();

}  // namespace emu
