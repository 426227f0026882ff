// The world's side of voxel placeholders: making them from the template, keeping them per
// voxel, damage shown on them, dynamic voxels (a physics box carried by the placeholder) and
// their return to the grid, and dropping placeholders whose chunk unloads. Main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/world/chunk.h"
#include "platform/world/definition.h"
#include "platform/world/listener.h"
#include "platform/world/physics.h"
#include "platform/world/placeholder.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/mesh.h"
#include "world/object_draws.h"

namespace world {

// DamageOptions::loose_fall: a group of solid voxels left without ground falls unless it holds
// more voxels than this.
inline constexpr int kLooseVoxelBound = 64;

class WorldPlaceholders final : public WorldListener {
public:
    explicit WorldPlaceholders(VoxelWorld& world);
    ~WorldPlaceholders() override;
    WorldPlaceholders(const WorldPlaceholders&) = delete;
    WorldPlaceholders& operator=(const WorldPlaceholders&) = delete;

    VoxelPlaceholderBase* get(Chunk* chunk, int voxel_index, bool create);
    size_t count() const;
    // Resistance the voxel has left: its placeholder's when it has one.
    int resistance_left(Chunk& chunk, int voxel_index, const VoxelDefinition& definition);
    // After damage that left the voxel standing.
    void damaged(Chunk& chunk, int voxel_index, int left, const VoxelDefinition& definition, DamageOptions options);
    void destroyed(Chunk& chunk, int voxel_index);

    VoxelPlaceholderBase* make_dynamic(Vector3d position, DynamicOptions options);
    bool consolidate(VoxelPlaceholderBase* placeholder);
    size_t dynamic_count() const { return dynamic_.size(); }
    // After a physics step: placeholders follow their bodies; resting ones merge if asked.
    void after_step();
    // Overlays of the placeholders whose damage indicator shows.
    void collect_cracks(std::vector<CrackDraw>& out) const;

    void on_voxel_placed(Vector3d position, const VoxelDefinition& definition, bool) override;
    void on_chunk_unloaded(Int3 chunk) override;

private:
    struct Dynamic {
        engine::Ref<VoxelPlaceholderBase> placeholder;
        VoxelDefinition* definition = nullptr;
        Color32 tint;
        Int3 chunk;   // where the voxel was taken from
        bool merge_when_resting = false;
    };
    static uint64_t key(Int3 chunk, int voxel_index);
    VoxelPlaceholderBase* create(Chunk& chunk, int voxel_index);
    // Drops placeholders that show nothing and wait for nothing, so a long dig does not leave
    // one object per voxel it touched.
    void prune_idle();
    void drop(VoxelPlaceholderBase& placeholder);

    VoxelWorld& world_;
    std::unordered_map<uint64_t, engine::Ref<VoxelPlaceholderBase>> by_voxel_;
    std::unordered_map<BodyId, Dynamic> dynamic_;
    // One-voxel meshes of dynamic voxels, by type and tint.
    std::unordered_map<uint64_t, std::shared_ptr<const Mesh>> voxel_meshes_;
    size_t prune_at_ = kPruneFirst;
    static constexpr size_t kPruneFirst = 64;
};

// The world's placeholders, made at first use.
WorldPlaceholders& placeholders_of(VoxelWorld& world);
// After a blast: voxels near it left loose become dynamic (DamageOptions::loose_fall).
void loosen_after_blast(VoxelWorld& world, Vector3d center, int radius);

}  // namespace world
