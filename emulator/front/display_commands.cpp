#include "front/display_commands.hpp"

#include "board/panel.hpp"

#include <stdexcept>

namespace emu {

std::vector<std::string> screenshot_files(const std::vector<ScriptLine>& lines) {
    std::vector<std::string> files;
    for (const ScriptLine& line : lines)
        if (line.command == "screenshot" && line.args.size() == 1) files.push_back(line.args[0]);
    return files;
}

void add_display_commands(ScriptRunner& runner) {
    runner.add_command("screenshot", [](ScriptRunner& r, const ScriptLine& line) -> ScriptStatus {
        if (line.args.size() != 1) return ScriptStatus::usage("usage: screenshot FILE.png");
        try {
            save_png(r.board().lcd.picture(), line.args[0]);
        } catch (const std::runtime_error& e) {
            return ScriptStatus::failed(e.what());
        }
        return {};
    });
}

}  // namespace emu
