// player move DX DZ SECONDS   walk (DX to the right, DZ forward of where the player looks) for
//                             that much game time
// player jump                 jump (the player must stand on ground)
// player look YAW PITCH       look that way, in degrees (yaw 0 along +z, 90 along +x; pitch
//                             positive looks down, clamped to +-89)
// player dig                  hold dig until the voxel under the crosshair breaks
// player place NAME           place a voxel of that definition on the face under the crosshair
// expect count TYPE N         live components of that registered type in the scene
#include "game/player_script_commands.h"

#include <string>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/script_commands.h"
#include "platform/world/definition.h"
#include "platform/world/physics.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/player/player_controller.h"

namespace brickyard {
namespace {

using engine::ScriptContext;
using engine::ScriptFailure;
using player::PlayerController;
using Args = engine::ScriptArgs;

// Longest held digging `player dig` waits for: the hardest shipped voxel breaks well within it.
constexpr double kDigSeconds = 30;

// `what` completes the failure text: "degrees" gives "expected degrees, seen".
double number(const std::string& word, const char* what) {
    return engine::number_arg(word, std::string("expected ") + what + ", seen");
}

// Cell {3, -1, 7} reads "3 -1 7" in failure messages.
std::string cell_text(world::Int3 c) {
    return std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z);
}

// Throws instead of returning null, so callers can use the reference directly; live_player() calls
// it just for that check.
world::VoxelWorld& live_world() {
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w) throw ScriptFailure("the loaded scene has no voxel world");
    return *w;
}

// The scene's player, in the world (its first frame run).
PlayerController& live_player(ScriptContext& context) {
    // Components may not have started before the first frame, so a command at the top of a script
    // runs one itself.
    if (context.before_first_frame()) context.run_frames(1);
    live_world();
    PlayerController* p = engine::find_first_of_type<PlayerController>();
    if (!p) throw ScriptFailure("the loaded scene has no player (PlayerController)");
    // A player that is present but not yet in the world gets one more frame to enter it before the
    // command fails.
    if (!p->in_world()) context.run_frames(1);
    if (!p->in_world()) throw ScriptFailure("the player has not entered the voxel world");
    return *p;
}

// Refuses commands that wait on game time, which would stand still. It also keeps the division by
// the time scale in `player move` away from zero.
void need_time_running(const char* command) {
    if (engine::time_scale() <= 0)
        throw ScriptFailure(std::string(command) + ": the game is paused (time scale 0)");
}

}  // namespace

// The handlers capture nothing and look up the player and world anew on each call, so they stay
// valid across scene loads and games. Bad input and unmet conditions end in a ScriptFailure, which
// carries the reason to the script.
void register_player_script_commands() {
    engine::register_script_command("player move", "player move DX DZ SECONDS",
                                    [](ScriptContext& context, const Args& args) {
        args.need(3);
        const double dx = number(args[0], "a direction"), dz = number(args[1], "a direction");
        const double seconds = number(args[2], "seconds");
        // 600 itself is accepted, 0 is not.
        if (seconds <= 0 || seconds > 600) throw ScriptFailure("player move: seconds are above 0 and at most 600, seen '" + args[2] + "'");
        // Frames run below and may destroy the player, so it is held through a Ref that is tested
        // again after them.
        engine::Ref<PlayerController> p(&live_player(context));
        need_time_running("player move");
        p->set_scripted_walk(std::pair{dx, dz});
        // The walk ends by game time, with 1e-9 s of slack for rounding in the summed frame times.
        // The limit allows for the time scale and adds 5 s: 10 s of walking at scale 0.5 may take
        // 25 s.
        const double end = engine::game_time() + seconds;
        const bool ran = context.run_until([&] { return !p || engine::game_time() >= end - 1e-9; },
                                           seconds / engine::time_scale() + 5);
        if (!p) throw ScriptFailure("player move: the player left the scene while walking");
        // The scripted walk stays set until cleared, so it is cleared before the timeout failure
        // is thrown; otherwise the player would walk on into later commands.
        p->set_scripted_walk(std::nullopt);
        if (!ran) throw ScriptFailure("player move: game time stopped before " + args[2] + " s had passed");
    });
    engine::register_script_command("player jump", "player jump", [](ScriptContext& context, const Args& args) {
        args.need(0);
        PlayerController& p = live_player(context);
        need_time_running("player jump");
        if (!p.body().on_ground) throw ScriptFailure("player jump: the player is not standing on ground");
        p.request_jump();
        // One frame passes so that the request has a frame to act in before the next command.
        context.run_frames(1);
    });
    engine::register_script_command("player look", "player look YAW PITCH",
                                    [](ScriptContext& context, const Args& args) {
        args.need(2);
        const double yaw = number(args[0], "degrees"), pitch = number(args[1], "degrees");
        // No frame is run after the turn; a following dig or place picks along the new direction.
        live_player(context).look(static_cast<float>(yaw), static_cast<float>(pitch));
    });
    engine::register_script_command("player dig", "player dig", [](ScriptContext& context, const Args& args) {
        args.need(0);
        engine::Ref<PlayerController> p(&live_player(context));
        need_time_running("player dig");
        const std::optional<world::VoxelHit> hit = p->pick();
        if (!hit)
            throw ScriptFailure("player dig: there is no voxel under the crosshair within reach (" +
                                std::to_string(static_cast<int>(p->reach)) + " voxels)");
        // The cell and the voxel's name are fixed before digging starts; the two tests below
        // compare against them in later frames.
        const world::Int3 target = hit->voxel;
        const std::string name = hit->definition ? hit->definition->name : "?";
        // Half a cell is added to query the middle of the voxel, away from its faces: cell (3, -1,
        // 7) gives (3.5, -0.5, 7.5).
        const world::Vector3d centre{target.x + 0.5, target.y + 0.5, target.z + 0.5};
        // Counts as broken when the world is gone, the cell has no definition, or it holds one of
        // another name. The comparison is by name, so a voxel that turns into a different kind
        // also counts.
        auto broken = [&] {
            const world::VoxelWorld* w = world::VoxelWorld::instance();
            return !w || !w->definition_at(centre) || w->definition_at(centre)->name != name;
        };
        // Losing the player, seeing no voxel or seeing a different cell all count as having left
        // the target.
        auto aimed_elsewhere = [&] {
            const std::optional<world::VoxelHit> now = p ? p->pick() : std::nullopt;
            return !now || !(now->voxel == target);
        };
        p->set_scripted_dig(true);
        const bool done = context.run_until([&] { return !p || broken() || aimed_elsewhere(); }, kDigSeconds);
        // Dig is released before any of the failures below, so a failed command does not leave it
        // held.
        if (p) p->set_scripted_dig(false);
        if (!p) throw ScriptFailure("player dig: the player left the scene while digging");
        // Tested before `done`, because a broken voxel also lets the crosshair pass to whatever
        // lies behind it, which would otherwise be reported as a lost aim.
        if (broken()) return;
        if (done)
            throw ScriptFailure("player dig: the crosshair left " + name + " at " + cell_text(target) + " before it broke");
        // Reached when run_until gave up at its limit with the voxel whole and still under the
        // crosshair.
        throw ScriptFailure("player dig: " + name + " at " + cell_text(target) + " did not break within " +
                            std::to_string(static_cast<int>(kDigSeconds)) + " s");
    });
    engine::register_script_command("player place", "player place NAME", [](ScriptContext& context, const Args& args) {
        args.need(1);
        // There is no check for a paused game here, since placing does not wait for game time to
        // pass.
        PlayerController& p = live_player(context);
        world::VoxelWorld& w = live_world();
        world::VoxelDefinition* d = w.find_definition(args[0]);
        if (!d) throw ScriptFailure("player place: the voxel world has no definition named '" + args[0] + "'");
        // Picked before placing, just to name the cell in the failure text; place() receives only
        // the definition.
        const std::optional<world::VoxelHit> hit = p.pick();
        const player::PlaceResult result = p.place(d);
        if (result != player::PlaceResult::Placed)
            throw ScriptFailure("player place " + args[0] + ": " + player::describe(result) +
                                (hit ? " (at " + cell_text(hit->before) + ")" : std::string()));
        context.run_frames(1);
    });
    engine::register_script_command("expect count", "expect count TYPE N",
                                    [](ScriptContext& context, const Args& args) {
        args.need(2);
        if (context.before_first_frame()) context.run_frames(1);
        // An unknown type fails outright; otherwise a misspelt name with a count of 0 would pass.
        if (!engine::Registry::global().find(args[0]))
            throw ScriptFailure("expect count: no component type named '" + args[0] + "' is registered");
        const int n = engine::int_arg(args[1], "expect count: expected a count of 0 or more, seen", 0);
        int seen = 0;
        // The search serves as a loop over the components: the callback returns false each time,
        // so it never stops at a match. Disabled or inactive components are skipped and the type
        // name must match exactly, so three of a type with one disabled count as 2.
        engine::find_first_component([&](engine::Component& c) {
            if (c.is_active_and_enabled() && c.type_name() == args[0]) ++seen;
            return false;
        });
        if (seen != n)
            throw ScriptFailure("expected " + args[1] + " live " + args[0] + ", seen " + std::to_string(seen));
    });
}

}  // namespace brickyard
