// Script commands for the touch-input kit:
//   touch button NAME        the virtual button goes down in the next frame
//   touch key CODE           the virtual key goes down in the next frame
//   touch axis NAME VALUE    the axis holds VALUE (-1..1) until changed
#include "sandbox/touch/touch_script_commands.h"

#include <string>

#include "platform/script_commands.h"
#include "sandbox/touch/touch_kit.h"

namespace sandbox {

namespace {

using engine::ScriptContext;
using engine::ScriptFailure;
using Args = engine::ScriptArgs;

// Key codes are small numbers; a word beyond this is a typo, not a key.
constexpr int kWidestKeyCode = 1000000;

TouchKit& kit() {
    TouchKit* kit = touch::has_kit() ? dynamic_cast<TouchKit*>(&touch::kit()) : nullptr;
    if (!kit) throw ScriptFailure("no desktop touch-input kit is installed");
    return *kit;
}

}  // namespace

void register_touch_script_commands() {
    engine::register_script_command("touch button", "touch button NAME", [](ScriptContext&, const Args& args) {
        args.need(1);
        kit().press_button(args[0]);
        kit().release_button(args[0]);
    });
    engine::register_script_command("touch key", "touch key CODE", [](ScriptContext&, const Args& args) {
        args.need(1);
        kit().press_key(engine::int_arg(args[0], "expected a key code, got", -kWidestKeyCode, kWidestKeyCode));
    });
    engine::register_script_command("touch axis", "touch axis NAME VALUE", [](ScriptContext&, const Args& args) {
        args.need(2);
        double value = engine::number_arg(args[1], "expected an axis value, got");
        if (value < -1 || value > 1) throw ScriptFailure("an axis value is -1..1, got '" + args[1] + "'");
        kit().set_axis(args[0], static_cast<float>(value));
    });
}

}  // namespace sandbox
