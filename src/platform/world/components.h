// Engine components of the world: the drawing pieces of placeholders, dynamic voxels and
// voxel models (MeshFilter, MeshRenderer, RigidBody), a navigation agent and a thrown body.
// Every member is called on the main thread.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/world/physics.h"
#include "platform/world/types.h"

namespace engine {
template <class T>
class TypeBinder;
}

namespace world {

// Faces of a voxel model built by the chunk mesher: the world makes them and the renderer draws
// them (src/world/mesh.h); the game only passes them on.
struct Mesh;
class VoxelWorld;

// Drawing pieces of placeholders, dynamic voxels and voxel models, drawn by the world renderer
// from the scene objects that carry them.
struct Material {
    std::string name;
    engine::Color color{1, 1, 1, 1};
    // A damage indicator's crack overlay, set by the world: 0 shows none, 1 .. 5 ever more
    // damage (kCrackSteps in src/world/object_draws.h).
    int crack_step = 0;
};

class MeshFilter : public engine::Component {
public:
    std::shared_ptr<const Mesh> mesh;
    static void bind(engine::TypeBinder<MeshFilter>& b);
};

class MeshRenderer : public engine::Component {
public:
    std::shared_ptr<Material> sharedMaterial;
    // The mesh of the object's MeshFilter in world space (position and scale); a unit box at
    // the object when it has none.
    Bounds bounds() const;
    static void bind(engine::TypeBinder<MeshRenderer>& b);
};

// A dynamic voxel's physics body, kept on its placeholder's object; the world moves the object
// with it each physics step.
class RigidBody : public engine::Component {
public:
    BodyId body = 0;
    std::array<float, 4> rotation{0, 0, 0, 1};   // quaternion x, y, z, w, as the body turned
    static void bind(engine::TypeBinder<RigidBody>& b);
};

// An engine component that walks its object over the live world's navigation mesh as an agent
// of the world's crowd. It joins the crowd at the first frame in which its object stands above
// the mesh (within two voxels horizontally, at any height) and from then on puts its object
// where the crowd moved it, every frame; an agent that lost the mesh under it (its column
// unloaded) joins again where it stands. Called on the main thread.
class NavigationAgent : public engine::Component {
public:
    float speed = 0;   // voxels per second; 0: the world's navigation agentSpeed

    // Sends the agent to an engine position; a destination given before the agent joined the
    // crowd is kept for then. False when the target is off the mesh (or there is no world).
    bool set_destination(engine::Vector3 target);
    // The agent's engine position (its object's) and its velocity (zero until it joined).
    engine::Vector3 position() const;
    engine::Vector3 velocity() const;
    bool on_navigation_mesh() const { return agent_ >= 0; }

    static void bind(engine::TypeBinder<NavigationAgent>& b);

protected:
    void update() override;
    void on_disable() override;

private:
    VoxelWorld* live_world() const;
    void leave();

    VoxelWorld* world_ = nullptr;   // the world whose crowd holds agent_, while world_life_ lasts
    std::weak_ptr<void> world_life_;
    int agent_ = -1;
    std::optional<engine::Vector3> pending_destination_;
};

// An engine component that throws its object into the live world's physics as a sphere at
// its first frame (start) with `velocity`, then puts the object where the body is, every frame.
// Its first contact with anything (the voxel grid, a dynamic voxel, another body) runs the
// handlers added, once, in the frame of the physics step that found it. A body the world
// refuses (inside solid voxels, or not finite) is not thrown; refused() then answers true.
// Called on the main thread.
class PhysicsBody : public engine::Component {
public:
    engine::Vector3 velocity;   // engine units per second, at the throw
    float radius = 0.15f;
    float mass = 0.4f;
    float bounciness = 0.4f;

    void add_first_contact_handler(std::function<void()> handler);
    bool thrown() const { return body_ != 0; }
    bool refused() const { return refused_; }

    static void bind(engine::TypeBinder<PhysicsBody>& b);

protected:
    void start() override;
    void update() override;
    void on_destroy() override;

private:
    VoxelWorld* world_ = nullptr;   // the world that holds body_, while world_life_ lasts
    std::weak_ptr<void> world_life_;
    BodyId body_ = 0;
    bool refused_ = false;
    bool contact_handled_ = false;
    // Set by the world's contact handler; shared so a handler that outlives this component
    // writes to nothing freed.
    std::shared_ptr<bool> touched_ = std::make_shared<bool>(false);
    std::vector<std::function<void()>> handlers_;
};

}  // namespace world
