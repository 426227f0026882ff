#include "game/tour_script_commands.h"

#include "engine/headless/script_commands.h"
#include "engine/headless/tap_cover.h"
#include "platform/engine/engine.h"

namespace brickyard {

void register_tour_script_commands() {
    // A tour that runs on a data directory an earlier run used finds some screens answered
    // already (the consent notice): it taps a button only where it is on screen, and a tap a
    // canvas in front would take is refused as `click` refuses it.
    engine::register_engine_script_command("click-if-active", "click-if-active PATH",
                                           [](engine::EngineScriptContext& context, const engine::ScriptArgs& args) {
        args.need(1);
        engine::GameObject* object = engine::find_object(args[0]);
        if (!object || !object->active_in_hierarchy()) return;
        auto* button = object->get_component<engine::Button>();
        if (!button || !button->interactable) return;
        if (engine::GameObject* cover = engine::canvas_covering(context.runtime(), *object))
            throw engine::ScriptFailure("button '" + args[0] + "' is behind " + engine::describe_cover(*cover) + ", which takes the tap");
        button->click();
    });
}

}  // namespace brickyard
