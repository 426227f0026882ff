// The world's effects in the running game: destruction sounds and particle bursts.
#include "platform/engine/audio.h"
#include "platform/engine/particles.h"
#include "platform/engine/scene.h"
#include "world/world_internals.h"

namespace world {

// The first clip creates the one shared source, and later calls move and reuse it. An empty clip,
// or a call while the game is not running, returns before anything is created.
void VoxelWorld::play_destruction_sound(const std::string& clip, engine::Vector3 engine_position) {
    if (clip.empty() || !engine::game_running()) return;
    engine::AudioSource* source = impl_->sounds.get();
    if (!source) {
        engine::GameObject* object = engine::create_object("Voxel world sounds");
        source = object->add_component<engine::AudioSource>();
        impl_->sounds = source;
    }
    // Moved before the clip starts, because the same source may still stand where the last sound
    // was played.
    source->transform().set_position(engine_position);
    source->play_one_shot(clip);
}

namespace {

// The mean colour of a texture layer: what a burst of that material looks like from afar.
engine::Color mean_color(const TextureLayer& layer) {
    float sum[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < layer.pixels.size(); i += 4)
        for (size_t k = 0; k < 4; ++k) sum[k] += layer.pixels[i + k];
    // Pixel count times 255, so each mean lands in 0 to 1: two pixels with red 255 and 0 give 255
    // / 510 = 0.5.
    const float n = static_cast<float>(layer.pixels.size() / 4) * 255.0f;
    return {sum[0] / n, sum[1] / n, sum[2] / n, 1};
}

}  // namespace

void VoxelWorld::particle_burst(Vector3d position, engine::ParticleStyle style, int count, float intensity,
                                const VoxelDefinition* material, const engine::ColorGradient& gradient) {
    if (!engine::game_running()) return;
    engine::ParticleBurst burst;
    burst.style = style;
    burst.position = to_engine_position(position);
    burst.count = count;
    burst.intensity = intensity;
    burst.gradient = gradient;
    // The burst keeps its default material colour when there is no material or its top face has no
    // valid layer index.
    if (material) {
        const auto& layers = texture_layers();
        const int layer = material->texture_index[static_cast<size_t>(FaceDirection::Top)];
        if (layer >= 0 && static_cast<size_t>(layer) < layers.size()) burst.material = mean_color(layers[static_cast<size_t>(layer)]);
    }
    engine::emit_particle_burst(burst);
}

}  // namespace world
