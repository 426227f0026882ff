#include "engine/headless/clock_script_commands.h"

#include <string>

#include "engine/headless/script_commands.h"
#include "engine/wall_clocks.h"

namespace engine {

void register_clock_script_commands() {
    // "clock back SECONDS": the local and UTC clocks jump back, as when the device's date is
    // set earlier; frames keep advancing them from there.
    register_script_command("clock back", [](ScriptContext& context, const std::vector<std::string>& args) {
        if (args.size() != 1) throw ScriptFailure("usage: clock back SECONDS");
        double seconds = 0;
        try {
            std::size_t used = 0;
            seconds = std::stod(args[0], &used);
            if (used != args[0].size() || seconds < 0) throw std::invalid_argument(args[0]);
        } catch (const std::exception&) {
            throw ScriptFailure("clock back takes a number of seconds, got '" + args[0] + "'");
        }
        context.clock().advance(-seconds);
    });
}

}  // namespace engine
