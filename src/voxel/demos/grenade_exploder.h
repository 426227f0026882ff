// BrickwiseDemos.GrenadeExploder: when the grenade's physics body (the world::PhysicsBody on its
// object) first touches anything, it blasts the voxels around it, plays its explosion sound,
// bursts into particles and removes the grenade; every foe within the blast's radius is
// destroyed. Later contacts do nothing. A grenade without
// a body, or whose body the world refused (thrown from inside solid voxels), warns naming the
// object and its template file; a refused one is removed. Called on the main thread.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace BrickwiseDemos {

class GrenadeExploder : public engine::Component {
public:
    int damageRadius = 5;        // voxels
    int damage = 100;            // at the centre, weakening with distance
    std::string explosionSound;  // clip under assets/sounds/; empty: none
    bool hasExploded = false;

    // The body's first contact (also bound as a handler, so scripts and buttons can set it off).
    void OnCollisionEnter();

    static void bind(engine::TypeBinder<GrenadeExploder>& b);

protected:
    void awake() override;
    void update() override;

private:
    void destroy_foes_in_blast();
    std::string template_file() const;
    bool has_body_ = false;
};

}  // namespace BrickwiseDemos
