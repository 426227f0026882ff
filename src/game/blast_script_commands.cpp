/*
 * Registers the script commands that set off a blast in the voxel world and check what it left
 * behind. Each handler checks its argument count first, then gets the world through live_world,
 * and reports a failed expectation by throwing ScriptFailure with the words as the script gave
 * them.
 */
#include "game/blast_script_commands.h"

#include <string>
#include <vector>

#include "platform/script_commands.h"
#include "platform/world/chunk.h"
#include "platform/world/placeholder.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace brickyard {
namespace {

using engine::ScriptContext;
using engine::ScriptFailure;
using Args = engine::ScriptArgs;

// Coordinates this far out are no voxel of any world.
constexpr double kFarthest = 1e9;

int whole(const std::string& word, const char* what) {
    return engine::int_arg(word, std::string("expected ") + what + ", seen", 0);
}

// A command given before the first frame runs one frame first, and only then is the world looked
// up. The reference is to the current instance, so handlers fetch it anew for each command.
world::VoxelWorld& live_world(ScriptContext& context) {
    if (context.before_first_frame()) context.run_frames(1);
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w) throw ScriptFailure("the loaded scene has no voxel world");
    return *w;
}

// Reads the first three words, so the caller must have checked the argument count.
world::Vector3d position(const Args& args) {
    auto coordinate = [](const std::string& word) {
        return engine::number_arg(word, "expected a coordinate, seen", -kFarthest, kFarthest);
    };
    return {coordinate(args[0]), coordinate(args[1]), coordinate(args[2])};
}

}  // namespace

void register_blast_script_commands() {
    engine::register_script_command("voxel blast", "voxel blast X Y Z RADIUS DAMAGE",
                                    [](ScriptContext& context, const Args& args) {
        args.need(5);
        world::VoxelWorld& w = live_world(context);
        const world::Vector3d at = position(args);
        // Only the chunk at the centre has to be loaded; the rest of the radius is not checked.
        if (!w.get_chunk_at(world::VoxelWorld::chunk_coord(at)))
            throw ScriptFailure("voxel " + args[0] + " " + args[1] + " " + args[2] + " is in no loaded chunk (move the anchor there and settle first)");
        w.damage_area(at, whole(args[3], "a radius"), whole(args[4], "damage points"));
    });
    engine::register_script_command("expect resistance", "expect resistance X Y Z POINTS",
                                    [](ScriptContext& context, const Args& args) {
        args.need(4);
        world::VoxelWorld& w = live_world(context);
        world::Chunk* chunk;
        int index;
        // chunk and index hold nothing until get_voxel_index succeeds, so the order of the two
        // tests matters. Type index 0 counts as no voxel.
        if (!w.get_voxel_index(position(args), chunk, index) || chunk->voxel(index).type_index == 0)
            throw ScriptFailure("expected a voxel at " + args[0] + " " + args[1] + " " + args[2] + ", found none");
        const world::VoxelPlaceholderBase* p = w.get_placeholder(chunk, index, false);
        // A voxel with a placeholder is judged by the points kept there; otherwise the chunk works
        // out what is left from the voxel's definition.
        const int left = p ? p->resistancePointsLeft : chunk->resistance_left(index, w.definition(chunk->voxel(index).type_index));
        if (left != whole(args[3], "resistance points"))
            throw ScriptFailure("expected resistance " + args[3] + " at " + args[0] + " " + args[1] + " " + args[2] + ", found " + std::to_string(left));
    });
    engine::register_script_command("expect dynamic-voxels", "expect dynamic-voxels N",
                                    [](ScriptContext& context, const Args& args) {
        args.need(1);
        const size_t n = live_world(context).dynamic_voxel_count();
        if (n != static_cast<size_t>(whole(args[0], "a count")))
            throw ScriptFailure("expected " + args[0] + " dynamic voxels, found " + std::to_string(n));
    });
}

}  // namespace brickyard
