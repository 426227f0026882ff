/*
 * Registers the script command that throws a grenade from the voxel world's camera. A missing
 * world, camera or grenade each fails the script with its own message.
 */
#include "game/demo_script_commands.h"

#include "platform/script_commands.h"
#include "platform/world/voxel_world.h"
#include "voxel/demos/grenade_thrower.h"

namespace brickyard {

void register_demo_script_commands() {
    // A grenade from the world's main camera (the player's eyes), along where it looks.
    engine::register_script_command("player throw", "player throw",
                                    [](engine::ScriptContext& context, const engine::ScriptArgs& args) {
        args.need(0);
        // The world is looked up only after at least one frame has run.
        if (context.before_first_frame()) context.run_frames(1);
        world::VoxelWorld* w = world::VoxelWorld::instance();
        if (!w) throw engine::ScriptFailure("the loaded scene has no voxel world");
        if (!w->camera()) throw engine::ScriptFailure("the voxel world has no main camera to throw from");
        // A false result becomes a script failure, so a throw without a grenade cannot pass
        // unnoticed.
        if (!BrickwiseDemos::ThrowGrenade(w->camera()->position, w->camera()->forward))
            throw engine::ScriptFailure("no grenade could be built from the template 'Grenade'");
    });
}

}  // namespace brickyard
