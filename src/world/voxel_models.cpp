/*
 * Turns a model file into a grid of definitions and tints, the grid into a mesh and the mesh into
 * a scene object. load_voxel_model stops at the first thing wrong and explains it in the error
 * text. mesh_voxel_model copies the grid into the chunk mesher's padded input and builds the mesh
 * on the calling thread, and build_model_object attaches it to a new object and registers the
 * renderer. collect_drawn_objects later walks that list to fill the draw lists. Voxels named in a
 * palette must be registered before the file is loaded.
 */
#include "world/voxel_models.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "json/bounded_json.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "world/mesher.h"
#include "world/placeholders.h"
#include "world/world_internals.h"

namespace world {

namespace {

// One chunk side: a model is meshed through the input made for a single chunk, so a longer side
// would not fit.
constexpr int kMaxModelSide = 16;

// Writes out only on success, so a refused text leaves the caller's colour as it was.
bool parse_tint(const nlohmann::json& value, Color32& out) {
    if (!value.is_string()) return false;
    const std::string s = value.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    unsigned parts[4] = {255, 255, 255, 255};
    // i steps over pairs of digits while k skips the '#'. In "#ff8080" the pairs start at 1, 3 and
    // 5 and give 255, 128, 128; with nine characters a fourth pair replaces the default alpha of
    // 255.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned v = 0;
        for (size_t k = 1 + i; k < 3 + i; ++k) {
            const char c = s[k];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
        }
        parts[i / 2] = v;
    }
    out = {static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]), static_cast<uint8_t>(parts[2]), static_cast<uint8_t>(parts[3])};
    return true;
}

}  // namespace

// A model file:
//   {"name": "Tower", "size": [X, Y, Z],
//    "palette": {"s": "Stone", "g": {"voxel": "Glass", "tint": "#ff8080"}},
//    "layers": [[row z0, row z1, ...] for y0, ...]}   rows of X characters, "." empty
// Sides are 1..16 voxels.
std::optional<VoxelModel> VoxelWorld::load_voxel_model(const std::string& file, std::string& error) const {
    bounded_json::Problem problem;
    const auto doc = bounded_json::parse_file(file, problem);
    auto fail = [&](const std::string& why) {
        error = file + ": " + why;
        return std::nullopt;
    };
    if (!doc) return fail(problem.describe());
    if (!doc->is_object()) return fail("expected an object with size, palette and layers");
    VoxelModel model;
    model.file = file;
    // A missing or non-text name is not an error; the file path stands in for it.
    model.name = doc->contains("name") && (*doc)["name"].is_string() ? (*doc)["name"].get<std::string>() : file;
    const auto size = doc->find("size");
    if (size == doc->end() || !size->is_array() || size->size() != 3) return fail("size must be three whole numbers from 1 to 16");
    int sides[3];
    for (int i = 0; i < 3; ++i) {
        const auto& v = (*size)[static_cast<size_t>(i)];
        // The range is checked at 64 bits before narrowing: 4294967297 is refused here, while a
        // cast to int first would turn it into 1.
        if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > kMaxModelSide)
            return fail("size must be three whole numbers from 1 to 16");
        sides[i] = static_cast<int>(v.get<int64_t>());
    }
    model.size = {sides[0], sides[1], sides[2]};
    struct Entry {
        const VoxelDefinition* definition = nullptr;
        Color32 tint;
    };
    // Indexed by the key's byte as unsigned char, so all 256 values are in range. known separates
    // a listed key from an untouched slot.
    Entry palette[256];
    bool known[256] = {};
    const auto pal = doc->find("palette");
    if (pal == doc->end() || !pal->is_object()) return fail("palette must be an object of one-character keys");
    for (const auto& [key, value] : pal->items()) {
        // size() counts bytes, so a non-ASCII character in UTF-8 is refused as well as an empty
        // key. '.' is reserved for empty voxels.
        if (key.size() != 1 || key == ".") return fail("palette key '" + key + "' must be one character other than '.'");
        std::string name;
        Entry entry;
        if (value.is_string()) {
            name = value.get<std::string>();
        } else if (value.is_object() && value.contains("voxel") && value["voxel"].is_string()) {
            name = value["voxel"].get<std::string>();
            if (value.contains("tint") && !parse_tint(value["tint"], entry.tint))
                return fail("palette '" + key + "': tint must read #RRGGBB or #RRGGBBAA");
        } else {
            return fail("palette '" + key + "' must name a voxel or be {\"voxel\": NAME, \"tint\": COLOUR}");
        }
        // Names are resolved once per palette entry, so an unknown voxel fails the load even if no
        // layer uses its key. The definitions are borrowed pointers.
        entry.definition = find_definition(name);
        if (!entry.definition) return fail("palette '" + key + "' names unknown voxel '" + name + "'");
        const auto c = static_cast<unsigned char>(key[0]);
        palette[c] = entry;
        known[c] = true;
    }
    const auto layers = doc->find("layers");
    if (layers == doc->end() || !layers->is_array() || layers->size() != static_cast<size_t>(model.size.y))
        return fail("layers must hold " + std::to_string(model.size.y) + " layers, bottom first");
    // Everything starts empty with the default tint, so a '.' below only has to be skipped.
    model.voxels.assign(static_cast<size_t>(model.size.x * model.size.y * model.size.z), nullptr);
    model.tints.assign(model.voxels.size(), Color32{});
    for (int y = 0; y < model.size.y; ++y) {
        const auto& layer = (*layers)[static_cast<size_t>(y)];
        if (!layer.is_array() || layer.size() != static_cast<size_t>(model.size.z))
            return fail("layer " + std::to_string(y) + " must hold " + std::to_string(model.size.z) + " rows");
        for (int z = 0; z < model.size.z; ++z) {
            const auto& row = layer[static_cast<size_t>(z)];
            if (!row.is_string() || row.get<std::string>().size() != static_cast<size_t>(model.size.x))
                return fail("layer " + std::to_string(y) + ", row " + std::to_string(z) + " must be " + std::to_string(model.size.x) +
                            " characters");
            const std::string text = row.get<std::string>();
            for (int x = 0; x < model.size.x; ++x) {
                const auto c = static_cast<unsigned char>(text[static_cast<size_t>(x)]);
                if (c == '.') continue;
                if (!known[c])
                    return fail("layer " + std::to_string(y) + ", row " + std::to_string(z) + ": '" + std::string(1, static_cast<char>(c)) +
                                "' is not in the palette");
                // x runs fastest, then z, then y, and mesh_voxel_model reads the grid by the same
                // formula. For size {3, 2, 4}, voxel (2, 1, 3) lands at (1 * 4 + 3) * 3 + 2 = 23,
                // the last of 24.
                const size_t i = static_cast<size_t>((y * model.size.z + z) * model.size.x + x);
                model.voxels[i] = palette[c].definition;
                model.tints[i] = palette[c].tint;
            }
        }
    }
    return model;
}

// Checks the size and the voxel count itself, since the grid may not come from load_voxel_model.
// Returns nullptr before building anything when they do not fit.
std::shared_ptr<const Mesh> mesh_voxel_model(VoxelWorld& world, const VoxelModel& model, engine::Vector3 origin) {
    const Int3 s = model.size;
    if (s.x < 1 || s.y < 1 || s.z < 1 || s.x > kMaxModelSide || s.y > kMaxModelSide || s.z > kMaxModelSide ||
        model.voxels.size() != static_cast<size_t>(s.x * s.y * s.z))
        return nullptr;
    auto in = std::make_unique<MeshInput>();
    VoxelLibrary::Registry& registry = WorldInternals::registry(world.library());
    in->world = &world;
    in->definitions = registry.definitions.get();
    in->any_render_hook = false;
    in->has_wide = false;
    in->types.fill(0);
    in->light.fill(15 << 4);   // models are drawn in full daylight
    in->opaque.fill(0);
    in->translucent.fill(0);
    in->water.fill(0);
    bool any = false;
    for (int y = 0; y < s.y; ++y)
        for (int z = 0; z < s.z; ++z)
            for (int x = 0; x < s.x; ++x) {
                const size_t i = static_cast<size_t>((y * s.z + z) * s.x + x);
                const VoxelDefinition* d = model.voxels[i];
                // Type 0 means the definition is not registered; such a voxel is treated as empty.
                if (!d || d->type_index() == 0) continue;
                any = true;
                // The input has a border one voxel wide, so the model starts at 1. The border
                // stays air, which leaves nothing there to hide the outer faces.
                in->types[static_cast<size_t>(pad_index(x + 1, y + 1, z + 1))] = d->type_index();
                const uint8_t cls = registry.class_of_type[d->type_index()];
                if (cls == kClassOpaque) in->opaque[static_cast<size_t>(pad_row(y + 1, z + 1))] |= 1u << (x + 1);
                if (cls == kClassTranslucent) in->translucent[static_cast<size_t>(pad_row(y + 1, z + 1))] |= 1u << (x + 1);
                // Tints are keyed by the chunk's voxel index, not by i, because the two differ for
                // a model smaller than 16 on x or z.
                if (!(model.tints[i] == Color32{})) in->tints.emplace_back(static_cast<uint16_t>(voxel_index(x, y, z)), model.tints[i]);
            }
    if (!any) return nullptr;
    std::sort(in->tints.begin(), in->tints.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto mesh = std::make_shared<Mesh>();
    mesh->name = model.name;
    mesh->faces = build_mesh(*in);
    mesh->origin = origin;
    // Bounds are a centre and half extents: a 2 x 4 x 2 model at origin 0 has both equal to (1, 2,
    // 1).
    const engine::Vector3 half{s.x * 0.5f, s.y * 0.5f, s.z * 0.5f};
    mesh->bounds = {origin + half, half};
    return mesh;
}

// Empty references are dropped at each addition, so the list does not keep growing as drawn
// objects come and go.
void add_drawn_object(VoxelWorld& world, MeshRenderer& renderer) {
    auto& drawn = WorldInternals::impl(world).drawn_objects;
    std::erase_if(drawn, [](const engine::Ref<MeshRenderer>& r) { return !r; });
    drawn.emplace_back(&renderer);
}

engine::GameObject* VoxelWorld::build_model_object(const VoxelModel& model, engine::Vector3 offset, engine::Vector3 scale) {
    // The mesh is built first, so a model that cannot be drawn leaves no half-made object in the
    // scene.
    auto mesh = mesh_voxel_model(*this, model, offset);
    if (!mesh) {
        engine::log_warning("voxel model '" + model.name + "' (" + model.file + ") has no voxels or a side above 16; nothing built");
        return nullptr;
    }
    engine::GameObject* object = engine::create_object("VoxelModel " + model.name);
    object->transform().local_scale = scale;
    object->add_component<MeshFilter>()->mesh = std::move(mesh);
    add_drawn_object(*this, *object->add_component<MeshRenderer>());
    return object;
}

// Rebuilds both lists from nothing on each call. Renderers that are gone, inactive or without a
// mesh are skipped but stay registered, so one that is enabled again is drawn again.
void VoxelWorld::collect_drawn_objects(std::vector<ObjectDraw>& objects, std::vector<CrackDraw>& cracks) const {
    objects.clear();
    cracks.clear();
    for (const engine::Ref<MeshRenderer>& ref : impl_->drawn_objects) {
        const MeshRenderer* r = ref.get();
        if (!r || !r->is_active_and_enabled()) continue;
        const MeshFilter* filter = r->game_object().get_component<MeshFilter>();
        if (!filter || !filter->mesh) continue;
        ObjectDraw d;
        d.mesh = filter->mesh;
        d.position = r->transform().position();
        d.scale = r->transform().local_scale;
        // Rotation comes from the rigid body alone; without one the draw keeps its default
        // rotation.
        if (const RigidBody* rb = r->game_object().get_component<RigidBody>()) d.rotation = rb->rotation;
        objects.push_back(d);
    }
    if (impl_->placeholders) impl_->placeholders->collect_cracks(cracks);
}

}  // namespace world
