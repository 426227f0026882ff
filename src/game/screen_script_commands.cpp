// Script expectations on audio sources, for the screens' music and effects:
//   expect audio PATH playing|stopped|muted|unmuted   the source on the object at PATH
//   expect clip PATH NAME                              the clip it holds
#include "game/screen_script_commands.h"

#include <string>

#include "platform/script_commands.h"
#include "platform/engine/engine.h"

namespace brickyard {

namespace {

using engine::ScriptFailure;
using Args = engine::ScriptArgs;

// Fails the script with separate messages for a missing object and for an object without a source,
// so callers can use the reference without a check.
engine::AudioSource& source_at(const std::string& path) {
    engine::GameObject* object = engine::find_object(path);
    if (!object) throw ScriptFailure("no object at '" + path + "'");
    auto* source = object->get_component<engine::AudioSource>();
    if (!source) throw ScriptFailure("'" + path + "' has no audio source");
    return *source;
}

}  // namespace

// Both expectations look at the source once, at the moment the command runs; neither runs frames
// to wait for a state to arrive.
void register_screen_script_commands() {
    engine::register_script_command("expect audio", "expect audio PATH playing|stopped|muted|unmuted",
                                    [](engine::ScriptContext&, const Args& args) {
        args.need(2);
        engine::AudioSource& source = source_at(args[0]);
        const std::string& want = args[1];
        // `seen` is filled from the same pair of words that `want` belongs to, so the comparison
        // below is like with like: wanting "muted" on an audible source gives "unmuted" and fails,
        // whether or not it is playing.
        std::string seen;
        if (want == "playing" || want == "stopped")
            seen = source.is_playing() ? "playing" : "stopped";
        else if (want == "muted" || want == "unmuted")
            seen = source.mute ? "muted" : "unmuted";
        else
            args.fail_usage();
        if (seen != want) throw ScriptFailure("expected '" + args[0] + "' " + want + ", seen " + seen);
    });
    engine::register_script_command("expect clip", "expect clip PATH NAME",
                                    [](engine::ScriptContext&, const Args& args) {
        args.need(2);
        engine::AudioSource& source = source_at(args[0]);
        // The names must match exactly, including upper and lower case.
        if (source.clip != args[1])
            throw ScriptFailure("expected '" + args[0] + "' to hold clip '" + args[1] + "', seen '" + source.clip + "'");
    });
}

}  // namespace brickyard
