/*
 * Simulates loose voxels and grenades with Bullet against static boxes merged from voxel chunks.
 * Chunks enter as one compound body each, dynamic bodies are known by id, and step advances the
 * world in fixed ticks. After each tick a callback scans contacts and speeds and queues events,
 * which wait until the take functions hand them over. Callers use double world positions, while
 * Bullet works in floats relative to settings.origin. Bullet keeps plain pointers to shapes and
 * bodies, so the order of members and of removal matters throughout.
 */
#include "world/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace physics {

namespace {

// Each axis has its own multiplier, so (1, 0, 0) and (0, 1, 0) hash apart.
struct CellHash {
    std::size_t operator()(Cell c) const {
        return (std::size_t(uint32_t(c.x)) * 73856093u) ^ (std::size_t(uint32_t(c.y)) * 19349663u) ^
               (std::size_t(uint32_t(c.z)) * 83492791u);
    }
};

bool finite(world::Vector3d v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// floor(v), held inside the int32 range (converting a double past it is undefined behaviour).
int32_t floor_cell(double v) {
    const double f = std::floor(v);
    // Written as a negation so that NaN takes this branch too.
    if (!(f > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (f > 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(f);
}

// Rounds down for negative positions as well: -0.5 is in chunk -1, 15.9 in chunk 0 and 16.0 in
// chunk 1.
int32_t floor_div16(double v) { return floor_cell(v / kChunkSize); }

// Only voxels are reported at rest, and only grenades report a first contact.
enum class Kind : uint8_t { Voxel, Grenade };

// The shape is declared before the body, so it is destroyed after the body that points to it.
struct Body {
    Kind kind = Kind::Voxel;
    uint64_t user = 0;
    std::unique_ptr<btCollisionShape> shape;   // its own shape; voxels share theirs
    std::unique_ptr<btRigidBody> body;
    float still_seconds = 0;
    // Stops a second report for the same rest; moving clears it, so a voxel that is pushed and
    // settles again is reported again.
    bool rest_reported = false;
    bool contacted = false;
};

// The compound points to the boxes and the body to the compound, and members are destroyed in
// reverse, so this order must stay. Moving the struct is fine because the pointed-to objects stay
// where they are on the heap.
struct StaticChunk {
    SolidChunk solids;
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
};

// A static chunk's bodies carry this user index; bodies carry their id (1 and up).
constexpr int kStaticUserIndex = -1;

}  // namespace

bool SolidChunk::empty() const {
    for (uint16_t row : rows)
        if (row) return false;
    return true;
}

// Greedy merge: a run along x, grown along z while every row holds the same run, then along y
// while every layer does. A flat floor becomes one box; a chunk of terrain a few dozen.
ChunkShape build_chunk_shape(const SolidChunk& chunk) {
    ChunkShape shape;
    shape.coord = chunk.coord;
    // Kept beside the boxes because solid_at answers from the voxels.
    shape.solids = chunk;
    // Voxels no box covers yet. Each box clears its own, so boxes do not overlap and every solid
    // voxel lands in exactly one.
    std::array<uint16_t, 256> left = chunk.rows;
    for (int y = 0; y < kChunkSize; ++y)
        for (int z = 0; z < kChunkSize; ++z) {
            // A reference, so the clearing further down also shortens this row and ends the loop.
            uint16_t& row = left[static_cast<size_t>(y * 16 + z)];
            while (row) {
                const int x0 = std::countr_zero(row);
                int x1 = x0;
                while (x1 + 1 < kChunkSize && ((row >> (x1 + 1)) & 1u)) ++x1;
                // Bits x0 to x1: for 2 to 4 this is 31 & ~3 = 28, binary 11100. With x1 = 15 the
                // shift by 16 still fits the 32-bit value.
                const uint16_t run = static_cast<uint16_t>(((1u << (x1 + 1)) - 1u) & ~((1u << x0) - 1u));
                // A row with more voxels than the run also qualifies; its other bits stay for
                // later boxes.
                auto holds = [&](int yy, int zz) { return (left[static_cast<size_t>(yy * 16 + zz)] & run) == run; };
                int z1 = z;
                while (z1 + 1 < kChunkSize && holds(y, z1 + 1)) ++z1;
                int y1 = y;
                // The next layer must hold the run in every row from z to z1, or the box would
                // cover empty voxels.
                auto layer_holds = [&](int yy) {
                    for (int zz = z; zz <= z1; ++zz)
                        if (!holds(yy, zz)) return false;
                    return true;
                };
                while (y1 + 1 < kChunkSize && layer_holds(y1 + 1)) ++y1;
                for (int yy = y; yy <= y1; ++yy)
                    for (int zz = z; zz <= z1; ++zz) left[static_cast<size_t>(yy * 16 + zz)] &= static_cast<uint16_t>(~run);
                // Both ends are inclusive, hence the + 1: x from 2 to 4 is 3 wide.
                shape.boxes.push_back({{x0, y, z}, {x1 - x0 + 1, y1 - y + 1, z1 - z + 1}});
            }
        }
    return shape;
}

// The dynamics world points to the configuration, dispatcher, broadphase and solver, so it is
// declared after them and destroyed before them.
struct PhysicsWorld::Impl {
    PhysicsSettings settings;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
    std::unordered_map<Cell, StaticChunk, CellHash> chunks;
    // One box shape per voxel size, shared by every voxel of that size (declared first: it
    // outlives the bodies).
    std::vector<std::pair<float, std::unique_ptr<btBoxShape>>> voxel_shapes;
    std::unordered_map<BodyId, Body> bodies;
    // Ids start at 1 because 0 is the answer for a refused body, and note_contact takes only
    // indices above 0 as ids.
    BodyId next_id = 1;
    std::vector<FirstContact> contacts;
    std::vector<RestingVoxel> resting;

    explicit Impl(PhysicsSettings s) : settings(s) {
        dynamics.setGravity(btVector3(0, settings.gravity, 0));
        // The last argument false asks for the call after each tick, not before it. It runs once
        // per fixed tick, so one call of step may run it several times or not at all. The pointer
        // passed here is what the static after_tick casts back.
        dynamics.setInternalTickCallback(&Impl::after_tick, this, false);
    }

    // The bodies and chunks are declared after the dynamics world and so destroyed before it; they
    // are taken out first so that it holds no pointers to freed bodies.
    ~Impl() {
        for (auto& [id, b] : bodies) dynamics.removeRigidBody(b.body.get());
        for (auto& [coord, c] : chunks)
            if (c.body) dynamics.removeRigidBody(c.body.get());
    }

    // Subtracts in double before narrowing: near 1000000 neighbouring floats are 0.0625 apart,
    // while a position near the origin keeps its fine detail.
    btVector3 local(world::Vector3d p) const {
        return btVector3(static_cast<btScalar>(p.x - settings.origin.x), static_cast<btScalar>(p.y - settings.origin.y),
                         static_cast<btScalar>(p.z - settings.origin.z));
    }
    world::Vector3d global(const btVector3& v) const {
        return {settings.origin.x + v.x(), settings.origin.y + v.y(), settings.origin.z + v.z()};
    }

    static void after_tick(btDynamicsWorld* world, btScalar step) {
        static_cast<Impl*>(world->getWorldUserInfo())->after_tick(step);
    }

    void after_tick(btScalar step) {
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& point = m->getContactPoint(j);
                // Bullet also keeps points that are close but not touching, with a positive
                // distance; up to 0.01 counts as a touch.
                if (point.getDistance() > 0.01f) continue;
                // Either body may be the grenade, so both are offered, each with the point on its
                // own side. One touching point per pair is enough.
                note_contact(m->getBody0(), point.getPositionWorldOnA());
                note_contact(m->getBody1(), point.getPositionWorldOnB());
                break;
            }
        }
        // Squared to compare with length2 without roots. The same limit serves for linear and
        // angular speed.
        const float still = settings.rest_speed * settings.rest_speed;
        for (auto& [id, b] : bodies) {
            if (b.kind != Kind::Voxel) continue;
            const btRigidBody& rb = *b.body;
            // A body Bullet has put to sleep counts as still whatever velocity it holds.
            const bool moving = rb.isActive() &&
                                (rb.getLinearVelocity().length2() > still || rb.getAngularVelocity().length2() > still);
            if (moving) {
                b.still_seconds = 0;
                b.rest_reported = false;
                continue;
            }
            // Counts simulated time: with ticks of 1/60 s and rest_seconds of 0.5, a voxel is
            // reported after about 30 still ticks in a row.
            b.still_seconds += step;
            if (b.rest_reported || b.still_seconds < settings.rest_seconds) continue;
            b.rest_reported = true;
            const world::Vector3d c = global(rb.getWorldTransform().getOrigin());
            // The cell is the one holding the centre: (3.5, -0.2, 7.9) gives (3, -1, 7).
            resting.push_back({id, b.user, c, {floor_cell(c.x), floor_cell(c.y), floor_cell(c.z)}});
        }
    }

    void note_contact(const btCollisionObject* object, const btVector3& where) {
        const int index = object->getUserIndex();
        if (index <= 0) return;
        auto it = bodies.find(static_cast<BodyId>(index));
        // Later contacts of the same grenade are ignored, so it gives at most one event in its
        // life.
        if (it == bodies.end() || it->second.kind != Kind::Grenade || it->second.contacted) return;
        it->second.contacted = true;
        contacts.push_back({it->first, it->second.user, global(where)});
    }

    // Sleeping bodies do not notice that the ground changed, so those near the chunk are woken.
    // The box reaches one voxel past the chunk on each side: for x = 1 it spans 15 to 33.
    void wake_near(Cell coord) {
        const btVector3 lo = local({coord.x * 16.0 - 1, coord.y * 16.0 - 1, coord.z * 16.0 - 1});
        const btVector3 hi = local({coord.x * 16.0 + 17, coord.y * 16.0 + 17, coord.z * 16.0 + 17});
        for (auto& [id, b] : bodies) {
            btVector3 bmin, bmax;
            b.body->getAabb(bmin, bmax);
            if (bmin.x() <= hi.x() && bmax.x() >= lo.x() && bmin.y() <= hi.y() && bmax.y() >= lo.y() && bmin.z() <= hi.z() &&
                bmax.z() >= lo.z())
                b.body->activate(true);
        }
    }

    // Sizes are matched exactly. The returned pointer stays valid as the vector grows, since the
    // shapes are on the heap.
    btBoxShape* voxel_shape(float size) {
        for (auto& [known, shape] : voxel_shapes)
            if (known == size) return shape.get();
        const float half = size * 0.5f;
        voxel_shapes.emplace_back(size, std::make_unique<btBoxShape>(btVector3(half, half, half)));
        return voxel_shapes.back().second.get();
    }

    // shape is what the body uses; owned is the same shape when the body alone holds it, or null
    // when it is shared.
    BodyId add(Kind kind, uint64_t user, btCollisionShape* shape, std::unique_ptr<btCollisionShape> owned, float mass, world::Vector3d center,
               engine::Vector3 velocity) {
        btVector3 inertia(0, 0, 0);
        // Without an inertia Bullet would treat the body as unable to rotate.
        shape->calculateLocalInertia(mass, inertia);
        btTransform start;
        start.setIdentity();
        start.setOrigin(local(center));
        // With no motion state Bullet starts from m_startWorldTransform, and positions are later
        // read from the body itself.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = start;
        Body b;
        b.kind = kind;
        b.user = user;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
        const BodyId id = next_id++;
        b.body->setUserIndex(static_cast<int>(id));
        b.shape = std::move(owned);
        // Taken before b is moved into the map; the rigid body keeps its address.
        btRigidBody* raw = b.body.get();
        bodies.emplace(id, std::move(b));
        dynamics.addRigidBody(raw);
        return id;
    }
};

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : impl_(std::make_unique<Impl>(settings)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::set_chunk(const SolidChunk& chunk) { set_chunk_shape(build_chunk_shape(chunk)); }

void PhysicsWorld::set_chunk_shape(ChunkShape shape) {
    // The old body must go first: emplace below does not replace an existing key. A shape without
    // boxes then simply leaves the chunk absent.
    remove_chunk(shape.coord);
    Impl& w = *impl_;
    if (!shape.boxes.empty()) {
        StaticChunk c;
        c.solids = shape.solids;
        // The flag true gives the compound a bounding tree, so a body is tested only against the
        // boxes near it.
        c.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(shape.boxes.size()));
        for (const ChunkShape::Box& box : shape.boxes) {
            btVector3 half(box.size.x * 0.5f, box.size.y * 0.5f, box.size.z * 0.5f);
            c.boxes.push_back(std::make_unique<btBoxShape>(half));
            btTransform at;
            at.setIdentity();
            // A Bullet box is centred on its origin and given by half sizes, so it is placed at
            // its centre: min 2 and size 3 give 2 + 1.5 = 3.5.
            at.setOrigin(btVector3(static_cast<btScalar>(box.min.x), static_cast<btScalar>(box.min.y), static_cast<btScalar>(box.min.z)) + half);
            c.compound->addChildShape(at, c.boxes.back().get());
        }
        btTransform origin;
        origin.setIdentity();
        origin.setOrigin(w.local({shape.coord.x * 16.0, shape.coord.y * 16.0, shape.coord.z * 16.0}));
        // Mass 0 makes the body static.
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.compound.get());
        info.m_startWorldTransform = origin;
        info.m_friction = 0.8f;
        c.body = std::make_unique<btRigidBody>(info);
        c.body->setUserIndex(kStaticUserIndex);
        w.dynamics.addRigidBody(c.body.get());
        w.chunks.emplace(shape.coord, std::move(c));
    }
    // Runs for an empty shape too, and after the new body is in place.
    w.wake_near(shape.coord);
}

void PhysicsWorld::remove_chunk(Cell coord) {
    auto it = impl_->chunks.find(coord);
    if (it == impl_->chunks.end()) return;
    // Out of the world before the erase destroys it.
    impl_->dynamics.removeRigidBody(it->second.body.get());
    impl_->chunks.erase(it);
    impl_->wake_near(coord);
}

std::size_t PhysicsWorld::chunk_count() const { return impl_->chunks.size(); }

// Positions in chunks that are absent or have no solids count as free.
bool PhysicsWorld::solid_at(world::Vector3d p) const {
    if (!finite(p)) return false;
    const Cell coord{floor_div16(p.x), floor_div16(p.y), floor_div16(p.z)};
    auto it = impl_->chunks.find(coord);
    if (it == impl_->chunks.end()) return false;
    // Gives the voxel inside the chunk: -0.5 in chunk -1 becomes 15.5, so 15. The clamp keeps the
    // index in range where floor_cell has hit its limits.
    auto inside = [](double v, int32_t c) { return std::clamp(floor_cell(v - c * 16.0), 0, kChunkSize - 1); };
    return it->second.solids.solid(inside(p.x, coord.x), inside(p.y, coord.y), inside(p.z, coord.z));
}

BodyId PhysicsWorld::add_dynamic_voxel(const DynamicVoxelDesc& d) {
    // Comparisons written as !(x > 0) refuse NaN along with zero and negatives; isfinite then
    // refuses infinity.
    if (!finite(d.center) || !finite(d.velocity) || !(d.size > 0) || !(d.mass > 0) || !std::isfinite(d.size) ||
        !std::isfinite(d.mass)) {
        last_error_ = "dynamic voxel refused: its position, velocity, size or mass is not a finite number (size and mass above 0)";
        return 0;
    }
    BodyId id = impl_->add(Kind::Voxel, d.user, impl_->voxel_shape(d.size), nullptr, d.mass, d.center, d.velocity);
    btRigidBody& rb = *impl_->bodies.at(id).body;
    rb.setFriction(0.7f);
    rb.setRestitution(0.05f);
    // Damps linear and angular motion a little, which helps voxels settle below the rest speed.
    rb.setDamping(0.05f, 0.1f);
    return id;
}

BodyId PhysicsWorld::add_grenade(const GrenadeDesc& d) {
    if (!finite(d.center) || !finite(d.velocity) || !(d.radius > 0) || !(d.mass > 0) || !std::isfinite(d.radius) ||
        !std::isfinite(d.mass)) {
        last_error_ = "grenade refused: its position, velocity, radius or mass is not a finite number (radius and mass above 0)";
        return 0;
    }
    // Only the centre is tested, so a grenade whose surface merely touches a wall is accepted.
    // Must follow the finite check.
    if (solid_at(d.center)) {
        last_error_ = "grenade refused: its centre is inside a solid voxel";
        return 0;
    }
    auto sphere = std::make_unique<btSphereShape>(d.radius);
    // Read before the call, because the order in which arguments are evaluated would not guarantee
    // it is read before the move.
    btCollisionShape* shape = sphere.get();
    BodyId id = impl_->add(Kind::Grenade, d.user, shape, std::move(sphere), d.mass, d.center, d.velocity);
    btRigidBody& rb = *impl_->bodies.at(id).body;
    rb.setRestitution(d.restitution);
    rb.setFriction(0.5f);
    rb.setRollingFriction(0.05f);
    // A thrown grenade moves more than its radius in a step: sweep it so it never passes a wall.
    rb.setCcdMotionThreshold(d.radius * 0.5f);
    // With radius 0.2, sweeping starts once a tick moves the grenade more than 0.1 and uses a
    // sphere of 0.18.
    rb.setCcdSweptSphereRadius(d.radius * 0.9f);
    return id;
}

// Events already queued for the body stay queued, so a caller may receive an id that no longer
// exists.
bool PhysicsWorld::remove_body(BodyId body) {
    auto it = impl_->bodies.find(body);
    if (it == impl_->bodies.end()) return false;
    impl_->dynamics.removeRigidBody(it->second.body.get());
    impl_->bodies.erase(it);
    return true;
}

std::optional<BodyState> PhysicsWorld::body_state(BodyId body) const {
    auto it = impl_->bodies.find(body);
    if (it == impl_->bodies.end()) return std::nullopt;
    const btRigidBody& rb = *it->second.body;
    const btQuaternion q = rb.getWorldTransform().getRotation();
    const btVector3 v = rb.getLinearVelocity();
    return BodyState{impl_->global(rb.getWorldTransform().getOrigin()), {q.x(), q.y(), q.z(), q.w()}, {v.x(), v.y(), v.z()},
                     it->second.kind == Kind::Voxel && it->second.rest_reported};
}

std::size_t PhysicsWorld::body_count() const { return impl_->bodies.size(); }

void PhysicsWorld::step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    // Bullet carries leftover time to the next call: with ticks of 1/60 s, a dt of 0.04 runs two
    // and keeps about 0.0067 s. Time beyond max_substeps ticks is dropped.
    impl_->dynamics.stepSimulation(dt, impl_->settings.max_substeps, impl_->settings.fixed_step);
}

// Swaps in an empty list, so each event is handed over once; until taken, events pile up over any
// number of steps.
std::vector<FirstContact> PhysicsWorld::take_first_contacts() { return std::exchange(impl_->contacts, {}); }
std::vector<RestingVoxel> PhysicsWorld::take_resting_voxels() { return std::exchange(impl_->resting, {}); }

}  // namespace physics
