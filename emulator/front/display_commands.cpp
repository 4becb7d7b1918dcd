#include "front/display_commands.hpp"

#include "front/panel_png.hpp"

#include <stdexcept>

namespace emu {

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
