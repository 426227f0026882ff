/*
 * Lets a script move, edit and check the voxel world of the loaded scene. Each command checks its
 * argument count, gets the world through `live_world`, which runs a first frame if none has run,
 * and throws ScriptFailure when something does not hold. Commands that touch a single voxel also
 * require its chunk to be loaded, so a script usually moves the anchor, settles, and then edits or
 * checks. `expect edits-saved` waits in real time, while `world settle` waits by running frames.
 */
#include "game/world_script_commands.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/script_commands.h"
#include "platform/world/definition.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/world_stats.h"

namespace brickyard {
namespace {

using engine::ScriptContext;
using engine::ScriptFailure;
using Args = engine::ScriptArgs;

// Frames that `world settle` may run before it gives up: 60 s at the driver's rate.
constexpr double kSettleSeconds = 60;
// How long `expect edits-saved` waits for the chunk store, in real time (the store's writer
// works beside the frames): a lock of a few seconds is retried and lands well within it.
constexpr std::chrono::seconds kEditsSavedBound{20};

// Coordinates this far out are no voxel of any world.
constexpr double kFarthest = 1e9;

// Words that are not numbers, or that lie beyond the bound, fail the script here, before any world
// call sees them.
double coordinate(const std::string& word) {
    return engine::number_arg(word, "expected a coordinate, seen", -kFarthest, kFarthest);
}

// Reads the first three arguments without checking that they exist; callers call `args.need`
// first.
world::Vector3d position(const Args& args) { return {coordinate(args[0]), coordinate(args[1]), coordinate(args[2])}; }

std::string where(const Args& args) { return args[0] + " " + args[1] + " " + args[2]; }

world::VoxelWorld& live_world(ScriptContext& context) {
    // A script may open with a world command, so one frame is run to give the scene a chance to
    // bring up its world before the instance is looked up.
    if (context.before_first_frame()) context.run_frames(1);
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w) throw ScriptFailure("the loaded scene has no voxel world");
    return *w;
}

world::VoxelDefinition* definition_named(world::VoxelWorld& w, const std::string& name) {
    // The world's own definitions win over the library's when both hold the name.
    world::VoxelDefinition* d = w.find_definition(name);
    if (!d) d = w.library().find_definition(name);
    if (!d) throw ScriptFailure("the voxel world has no definition named '" + name + "'");
    return d;
}

// The voxel must be in a loaded chunk for an edit or a check to mean anything.
void need_loaded(world::VoxelWorld& w, const Args& args) {
    if (!w.get_chunk_at(world::VoxelWorld::chunk_coord(position(args))))
        throw ScriptFailure("voxel " + where(args) + " is in no loaded chunk (move the anchor there and settle first)");
}

}  // namespace

std::string edits_hash_text(const world::VoxelWorld& world) {
    // Sixteen digits and the terminating zero. Padding keeps the length fixed: a hash of 0xab
    // reads "00000000000000ab".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(world.edits_hash()));
    return text;
}

void register_world_script_commands() {
    engine::register_script_command("world anchor", "world anchor X Y Z", [](ScriptContext& context, const Args& args) {
        args.need(3);
        live_world(context).hold_anchor(position(args));
    });
    engine::register_script_command("world settle", "world settle", [](ScriptContext& context, const Args& args) {
        args.need(0);
        world::VoxelWorld& w = live_world(context);
        // One frame first, so a just-moved anchor has been streamed from.
        context.run_frames(1);
        // The instance is compared before `idle()` is asked, so a world that has been replaced
        // while the frames ran is not queried and does not count as settled.
        if (!context.run_until([&] { return world::VoxelWorld::instance() == &w && w.idle(); }, kSettleSeconds))
            throw ScriptFailure("the voxel world did not settle within " + std::to_string(static_cast<int>(kSettleSeconds)) +
                                " s (" + std::to_string(w.stats().mesh_jobs_in_flight) + " mesh jobs in flight)");
    });
    engine::register_script_command("voxel place", "voxel place X Y Z NAME",
                                    [](ScriptContext& context, const Args& args) {
        args.need(4);
        world::VoxelWorld& w = live_world(context);
        need_loaded(w, args);
        // An unknown name throws from `definition_named` before anything is placed. A false result
        // from `place_voxel` fails the script too, so a later step cannot build on a voxel that is
        // not there.
        if (!w.place_voxel(position(args), definition_named(w, args[3])))
            throw ScriptFailure("placing " + args[3] + " at " + where(args) + " placed nothing");
    });
    engine::register_script_command("voxel clear", "voxel clear X Y Z", [](ScriptContext& context, const Args& args) {
        args.need(3);
        world::VoxelWorld& w = live_world(context);
        need_loaded(w, args);
        // The command does not report whether there was a voxel to clear.
        w.clear_voxel(position(args));
    });
    engine::register_script_command("voxel damage", "voxel damage X Y Z POINTS",
                                    [](ScriptContext& context, const Args& args) {
        args.need(4);
        world::VoxelWorld& w = live_world(context);
        need_loaded(w, args);
        // The lower bound of 1 makes zero or negative points a script failure instead of a hit
        // without damage.
        w.damage_voxel(position(args), engine::int_arg(args[3], "expected damage points above 0, seen", 1));
    });
    engine::register_script_command("expect edits-saved", "expect edits-saved", [](ScriptContext& context, const Args& args) {
        args.need(0);
        world::VoxelWorld& w = live_world(context);
        // This blocks without running frames. On a timeout the message gives the saved and made
        // counts and the store's last word on the matter.
        if (!w.wait_edits_saved_for(kEditsSavedBound))
            throw ScriptFailure(std::to_string(w.edits_saved()) + " of " + std::to_string(w.edits_made()) +
                                " world edits are saved (waited at most " + std::to_string(kEditsSavedBound.count()) +
                                " s): " + w.store_error());
    });
    engine::register_script_command("expect world-edits", "expect world-edits HASH", [](ScriptContext& context, const Args& args) {
        args.need(1);
        const world::VoxelWorld& w = live_world(context);
        const std::string seen = edits_hash_text(w);
        // The comparison is on text, so the script must give the hash with its leading zeros and
        // in lowercase.
        if (seen != args[0])
            throw ScriptFailure("expected the world's edits to hash to " + args[0] + ", seen " + seen + " (" +
                                std::to_string(w.edited_places()) + " places edited)");
    });
    engine::register_script_command("expect voxel", "expect voxel X Y Z NAME|none",
                                    [](ScriptContext& context, const Args& args) {
        args.need(4);
        world::VoxelWorld& w = live_world(context);
        need_loaded(w, args);
        const world::VoxelDefinition* d = w.definition_at(position(args));
        // An empty place has no definition and reads as "none", the word a script uses to expect a
        // cleared voxel.
        const std::string seen = d ? d->name : "none";
        if (seen != args[3]) throw ScriptFailure("expected voxel " + where(args) + " to be " + args[3] + ", seen " + seen);
    });
    engine::register_script_command("expect view-distance", "expect view-distance N",
                                    [](ScriptContext& context, const Args& args) {
        args.need(1);
        const int expected = engine::int_arg(args[0], "expected a view distance in chunks, seen", 0);
        // This is the setting the world currently holds, not a count of the chunks loaded around
        // the anchor.
        const int seen = live_world(context).settings().view_distance;
        if (seen != expected)
            throw ScriptFailure("expected a view distance of " + args[0] + " chunks, seen " + std::to_string(seen));
    });
    engine::register_script_command("expect camera-fov", "expect camera-fov DEGREES",
                                    [](ScriptContext& context, const Args& args) {
        args.need(1);
        const double expected = engine::number_arg(args[0], "expected a field of view in degrees, seen", 0, 180);
        const auto& camera = live_world(context).camera();
        if (!camera) throw ScriptFailure("the voxel world has no camera");
        // The tolerance absorbs rounding in the stored angle: against an expected 60, a value of
        // 60.0005 passes and 60.002 fails.
        if (std::fabs(camera->vertical_fov_degrees - expected) > 1e-3)
            throw ScriptFailure("expected the camera's field of view to be " + args[0] + " degrees, seen " +
                                std::to_string(camera->vertical_fov_degrees));
    });
}

}  // namespace brickyard
