#include "engine/headless/clock_script_commands.h"

#include "engine/headless/script_commands.h"
#include "engine/wall_clocks.h"

namespace engine {

void register_clock_script_commands() {
    // "clock back SECONDS": the local and UTC clocks jump back, as when the device's date is
    // set earlier; frames keep advancing them from there.
    register_engine_script_command("clock back", "clock back SECONDS",
                                   [](EngineScriptContext& context, const ScriptArgs& args) {
        if (args.size() != 1) args.fail_usage();
        context.clock().advance(-number_arg(args[0], "clock back takes a number of seconds, got", 0));
    });
}

}  // namespace engine
