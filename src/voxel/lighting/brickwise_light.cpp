/*
 * Ties a light's enabled state to the manager's shared list: enabling registers it, disabling
 * removes it, and an edit registers it again.
 */
#include "voxel/lighting/brickwise_light.h"

#include "voxel/lighting/brickwise_light_manager.h"

namespace Brickwise {

namespace {

float at_least_zero(float v) { return v >= 0 ? v : 0; }   // NaN fails the test too

}  // namespace

void BrickwiseLight::bind(engine::TypeBinder<BrickwiseLight>& b) {
    b.setting("virtualLight", &BrickwiseLight::virtualLight)
        .setting("lightColor", &BrickwiseLight::lightColor)
        .setting("lightIntensity", &BrickwiseLight::lightIntensity)
        .setting("lightRange", &BrickwiseLight::lightRange)
        .handler("OnValidate", &BrickwiseLight::OnValidate);
}

void BrickwiseLight::on_enable() {
    // Must come before registering, because RegisterLight() reads pointLight for a light that
    // isn't virtual.
    pointLight = game_object().get_component<engine::Light>();
    GPULighting::BrickwiseLightManager::RegisterLight(this);
}

void BrickwiseLight::on_disable() { GPULighting::BrickwiseLightManager::UnregisterLight(this); }

void BrickwiseLight::OnValidate() {
    lightIntensity = at_least_zero(lightIntensity);
    lightRange = at_least_zero(lightRange);
    // Registering a known light adds no second entry, but runs the checks and their warnings again
    // on the edited values.
    if (virtualLight || pointLight) GPULighting::BrickwiseLightManager::RegisterLight(this);
}

}  // namespace Brickwise
