// Script commands for the touch-input kit:
//   touch button NAME        the virtual button goes down in the next frame
//   touch key CODE           the virtual key goes down in the next frame
//   touch axis NAME VALUE    the axis holds VALUE (-1..1) until changed
#include "sandbox/touch/touch_script_commands.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/script_commands.h"
#include "sandbox/touch/touch_kit.h"

namespace sandbox {

namespace {

using engine::ScriptContext;
using engine::ScriptFailure;
using Args = std::vector<std::string>;

TouchKit& kit() {
    TouchKit* kit = touch::has_kit() ? dynamic_cast<TouchKit*>(&touch::kit()) : nullptr;
    if (!kit) throw ScriptFailure("no desktop touch-input kit is installed");
    return *kit;
}

double number(const std::string& word, const char* what) {
    try {
        std::size_t used = 0;
        double v = std::stod(word, &used);
        if (used == word.size() && std::isfinite(v)) return v;
    } catch (const std::exception&) {
    }
    throw ScriptFailure(std::string("expected ") + what + ", got '" + word + "'");
}

}  // namespace

void register_touch_script_commands() {
    engine::register_script_command("touch button", [](ScriptContext&, const Args& args) {
        if (args.size() != 1) throw ScriptFailure("usage: touch button NAME");
        kit().press_button(args[0]);
        kit().release_button(args[0]);
    });
    engine::register_script_command("touch key", [](ScriptContext&, const Args& args) {
        if (args.size() != 1) throw ScriptFailure("usage: touch key CODE");
        double code = number(args[0], "a key code");
        if (code != std::floor(code) || std::fabs(code) > 1e6) throw ScriptFailure("expected a key code, got '" + args[0] + "'");
        kit().press_key(static_cast<int>(code));
    });
    engine::register_script_command("touch axis", [](ScriptContext&, const Args& args) {
        if (args.size() != 2) throw ScriptFailure("usage: touch axis NAME VALUE");
        double value = number(args[1], "an axis value");
        if (value < -1 || value > 1) throw ScriptFailure("an axis value is -1..1, got '" + args[1] + "'");
        kit().set_axis(args[0], static_cast<float>(value));
    });
}

}  // namespace sandbox
