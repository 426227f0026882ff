#include "game/blast_script_commands.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/script_commands.h"
#include "platform/voxel_world.h"

namespace brickyard {
namespace {

using engine::need;
using engine::ScriptContext;
using engine::ScriptFailure;
using Args = std::vector<std::string>;

double number(const std::string& word, const char* what) {
    double v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v) || std::fabs(v) > 1e9)
        throw ScriptFailure(std::string("expected ") + what + ", seen '" + word + "'");
    return v;
}

int whole(const std::string& word, const char* what) {
    int v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v < 0) throw ScriptFailure(std::string("expected ") + what + ", seen '" + word + "'");
    return v;
}

world::VoxelWorld& live_world(ScriptContext& context) {
    if (context.before_first_frame()) context.run_frames(1);
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w) throw ScriptFailure("the loaded scene has no voxel world");
    return *w;
}

world::Vector3d position(const Args& args) {
    return {number(args[0], "a coordinate"), number(args[1], "a coordinate"), number(args[2], "a coordinate")};
}

}  // namespace

void register_blast_script_commands() {
    engine::register_script_command("voxel blast", [](ScriptContext& context, const Args& args) {
        need(args, 5, "voxel blast X Y Z RADIUS DAMAGE");
        world::VoxelWorld& w = live_world(context);
        const world::Vector3d at = position(args);
        if (!w.get_chunk_at(world::VoxelWorld::chunk_coord(at)))
            throw ScriptFailure("voxel " + args[0] + " " + args[1] + " " + args[2] + " is in no loaded chunk (move the anchor there and settle first)");
        w.damage_area(at, whole(args[3], "a radius"), whole(args[4], "damage points"));
    });
    engine::register_script_command("expect resistance", [](ScriptContext& context, const Args& args) {
        need(args, 4, "expect resistance X Y Z POINTS");
        world::VoxelWorld& w = live_world(context);
        world::Chunk* chunk;
        int index;
        if (!w.get_voxel_index(position(args), chunk, index) || chunk->voxel(index).type_index == 0)
            throw ScriptFailure("expected a voxel at " + args[0] + " " + args[1] + " " + args[2] + ", found none");
        const world::VoxelPlaceholderBase* p = w.get_placeholder(chunk, index, false);
        const int left = p ? p->resistancePointsLeft : chunk->resistance_left(index, w.definition(chunk->voxel(index).type_index));
        if (left != whole(args[3], "resistance points"))
            throw ScriptFailure("expected resistance " + args[3] + " at " + args[0] + " " + args[1] + " " + args[2] + ", found " + std::to_string(left));
    });
    engine::register_script_command("expect dynamic-voxels", [](ScriptContext& context, const Args& args) {
        need(args, 1, "expect dynamic-voxels N");
        const size_t n = live_world(context).dynamic_voxel_count();
        if (n != static_cast<size_t>(whole(args[0], "a count")))
            throw ScriptFailure("expected " + args[0] + " dynamic voxels, found " + std::to_string(n));
    });
}

}  // namespace brickyard
