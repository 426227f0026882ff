// The voxel world: chunks of 16 x 16 x 16 voxels, voxel definitions and their hooks, terrain,
// light, damage, and the chunk mesher whose output the renderer uploads as it is.
//
// Threads. Every member of VoxelWorld is called on the main thread. The mesher runs on the
// world's worker pool: a job gets a copy of its chunk and the border of its 26 neighbours and
// calls, on its worker, the render hook and the texture hooks of the definitions it meets. Those
// hooks must therefore be thread-safe; they receive the world they mesh for and may read
// definitions and that world's seed (`get_random_value`, `get_random_int`), nothing else of it.
// Hooks are installed once, when the first world on a library loads; definitions are not
// changed once registered.
//
// Several worlds may share one library (each with its own seed, chunks and pool). Type indices
// and the texture array belong to the library, so every world on it agrees on them.
//
// Coordinates. Voxel-world positions are doubles. An engine position converts to one by
// subtracting the world pivot from x and z (widened to 64 bits first); the pivot's y is not
// applied. Voxel (x, y, z) occupies [x, x + 1) x [y, y + 1) x [z, z + 1); chunk (cx, cy, cz)
// holds voxels 16 cx .. 16 cx + 15 and so on. Up is +y, forward +z, right +x.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/engine/particles.h"
#include "platform/game_local.h"

namespace engine {
class GameObject;
class Object;
template <class T>
class TypeBinder;
}

namespace world {

struct Vector3d {
    double x = 0, y = 0, z = 0;
    friend Vector3d operator+(Vector3d a, Vector3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3d operator-(Vector3d a, Vector3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3d operator*(Vector3d a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vector3d, Vector3d) = default;
};

// An axis-aligned box: centre and half-extents, as the engine gives renderer bounds.
struct Bounds {
    engine::Vector3 center;
    engine::Vector3 extents;
};

// Integer voxel or chunk coordinates.
struct Int3 {
    int32_t x = 0, y = 0, z = 0;
    friend bool operator==(Int3, Int3) = default;
};

// 0 means no voxel: an empty place, or a place in no loaded chunk.
using TypeIndex = uint16_t;

inline constexpr int kChunkSize = 16;
inline constexpr int kChunkVolume = kChunkSize * kChunkSize * kChunkSize;

// Index of voxel (x, y, z) of a chunk, each 0..15.
constexpr int voxel_index(int x, int y, int z) { return y * 256 + z * 16 + x; }

// Face directions, in the order the texture hooks are kept.
enum class FaceDirection : uint8_t { Top = 0, Bottom = 1, Back = 2, Forward = 3, Left = 4, Right = 5 };
inline constexpr int kFaceCount = 6;

// How a definition's voxels are drawn and how they hide their neighbours' faces.
//  Opaque: hides every neighbour face it touches. Cutout: drawn with alpha test (leaves),
//  Transparent: drawn blended (water); neither hides opaque faces, and both hide faces of their
//  own type. Custom: drawn by a model, not by the chunk mesh. Empty: never drawn.
enum class RenderType : uint8_t { Empty, Opaque, Cutout, Transparent, Custom };

struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(Color32, Color32) = default;
};
Color32 to_color32(engine::Color color);

class VoxelDefinition;
class VoxelWorld;

// Asked before a voxel of the definition is placed in `world`: answer the definition to store,
// or nullptr to place nothing. Called on the main thread.
using PlacementHook = std::function<VoxelDefinition*(VoxelWorld& world, Vector3d position, VoxelDefinition* vd, int rotation)>;

// Asked while a chunk is meshed, for a voxel of the definition: answer the definition whose
// appearance to draw, or nullptr to draw nothing. The stored voxel keeps its definition.
// Arguments: the world being meshed, the voxel's position, its stored definition, then its 26
// neighbours' type indices. Called for every voxel of the definition in a meshed chunk, and for
// those of the neighbours' border voxels beside a non-empty voxel of the chunk (their answers
// decide which of its faces show), on mesher threads: must be thread-safe and should not
// allocate.
using RenderHook = std::function<VoxelDefinition*(
    const VoxelWorld& world, Vector3d position, VoxelDefinition* vd, int topCenterTypeIndex, int bottomCenterTypeIndex,
    int backLeftTypeIndex, int backTypeIndex, int backRightTypeIndex, int leftTypeIndex,
    int rightTypeIndex, int forwardLeftTypeIndex, int forwardTypeIndex, int forwardRightTypeIndex,
    int topBackLeftTypeIndex, int topBackTypeIndex, int topBackRightTypeIndex, int topLeftTypeIndex,
    int topRightTypeIndex, int topForwardLeftTypeIndex, int topForwardTypeIndex,
    int topForwardRightTypeIndex, int bottomBackLeftTypeIndex, int bottomBackTypeIndex,
    int bottomBackRightTypeIndex, int bottomLeftTypeIndex, int bottomRightTypeIndex,
    int bottomForwardLeftTypeIndex, int bottomForwardTypeIndex, int bottomForwardRightTypeIndex)>;

// The render hook for every voxel of the definition in one mesh build at once, for hooks that
// can resolve many voxels faster together. Set beside `render_hook` (which stays the definition
// of what each voxel is drawn as); the mesher then calls this instead. It must answer, for each
// voxel it is given, exactly what `render_hook` would answer, called for those voxels one by
// one in the order of the cell rows (y, then z, then x ascending). Same threading rules.
struct RenderBatchAnswers;
struct RenderBatch {
    const VoxelWorld* world = nullptr;
    // World position of the block's cell (0, 0, 0). Cells are an 18 x 18 x 18 block: the chunk
    // at 1..16 and its neighbours' border voxels at 0 and 17.
    Int3 origin;
    // Type indices of the 20 x 20 x 20 block around the cells (cell (x, y, z) at (x + 1, y + 1,
    // z + 1)), index (y * 20 + z) * 20 + x, and which of them are not empty: rows y * 20 + z,
    // bit x.
    const TypeIndex* types = nullptr;
    const uint32_t* not_empty = nullptr;
    // Rows of the same layout: where the type is the hooked definition's own.
    const uint32_t* own_type = nullptr;
    // The voxels to resolve: rows y * 18 + z of the cells, bit x; and which of those rows hold
    // one: bit r % 64 of rows[r / 64] (6 words).
    const uint32_t* cells = nullptr;
    const uint64_t* rows = nullptr;
    RenderBatchAnswers* answers = nullptr;   // where the hook writes its answers
};

// What a batch render hook answers, a cell row at a time (rows y * 18 + z, bit x), so that the
// mesher can draw whole rows at once. For every row of `cells` that holds a voxel, the hook
// writes `none` (the voxels answered nullptr), `chosen[k][row]` for each k below `choice_count`
// (the voxels answered `choices[k]`) and `each` (the voxels answered `one_by_one[row * 18 + x]`);
// each voxel is in at most one of them, and one in none of them is answered the hooked
// definition itself. `choices` is the hook's own table of the distinct definitions it answers
// with; the other rows are not read.
struct RenderBatchAnswers {
    static constexpr int kChoices = 16;
    static constexpr int kRows = 18 * 18;
    int choice_count = 0;
    std::array<VoxelDefinition*, kChoices> choices{};
    std::array<uint32_t, kRows> none;
    std::array<std::array<uint32_t, kRows>, kChoices> chosen;
    std::array<uint32_t, kRows> each;
    std::array<VoxelDefinition*, kRows * 18> one_by_one;
};
using RenderBatchHook = std::function<void(const RenderBatch& batch, VoxelDefinition* vd)>;

// Asked once for each drawn face of a voxel of the definition in a hooked direction: answer the
// texture-array index of that face. The mesher passes iteration 0 for every face, and the world
// being meshed. Called on mesher threads: must be thread-safe and should not allocate.
using TextureHook = std::function<int(const VoxelWorld& world, int defaultTextureIndex, Vector3d position, int iteration)>;

struct ChunkFace;

// The texture hook of one direction for a run of drawn faces of the definition at once, for
// hooks that choose many layers faster together. Set beside `texture_hooks` (which stay the
// definition of each face's layer, and must be set too); the mesher then calls this instead.
// It must write, for each face, exactly what the per-face hook answers for it with iteration 0
// (as a layer: the answer's low 16 bits), and change nothing else of the faces. Same threading
// rules.
struct TextureBatch {
    const VoxelWorld* world = nullptr;   // the world being meshed
    Int3 origin;                         // world position of the chunk's voxel (0, 0, 0)
    FaceDirection direction = FaceDirection::Top;
    // The run: each face's x(), y(), z() in the chunk, and its layer, the definition's own for
    // the direction until the hook writes the chosen one.
    ChunkFace* faces = nullptr;
    size_t count = 0;
};
using TextureBatchHook = std::function<void(const TextureBatch& batch)>;

class TextureVariationAsset;

// One kind of voxel. Definitions are owned by a VoxelLibrary (or by whoever built them) and are
// referred to by pointer; the world never owns them.
class VoxelDefinition {
public:
    std::string name;
    RenderType render_type = RenderType::Opaque;
    // Texture names per face (FaceDirection order), and their texture-array indices, written by
    // the world when it loads its textures.
    std::array<std::string, kFaceCount> textures;
    std::array<int, kFaceCount> texture_index{};
    uint8_t resistance_points = 10;
    uint8_t opacity = 15;         // light lost when passing through, 0..15; 15 blocks light
    uint8_t light_emission = 0;   // torch light it gives, 0..15
    bool tintable = true;         // a placement tint colours its faces
    std::string model_template;   // custom model, drawn by a placeholder rather than the mesh
    std::string sound;            // placement and destruction sound

    PlacementHook placement_hook;
    RenderHook render_hook;
    RenderBatchHook render_batch_hook;   // optional, beside render_hook
    std::array<TextureHook, kFaceCount> texture_hooks;
    std::array<TextureBatchHook, kFaceCount> texture_batch_hooks;   // optional, beside texture_hooks
    // Texture-variation assets attached to the definition (see VoxelLibrary::prepare); several
    // only when they hook different faces.
    std::vector<TextureVariationAsset*> texture_variations;

    // 0 until a world registers the definition with its library; then fixed while the library
    // lives. Read on mesher threads.
    TypeIndex type_index() const { return type_index_; }

    void set_all_textures(const std::string& texture);
    void set_textures(const std::string& top, const std::string& bottom, const std::string& sides);

private:
    friend class VoxelLibrary;
    friend struct WorldInternals;
    TypeIndex type_index_ = 0;
};

// One voxel as a chunk stores it: 6 bytes.
struct Voxel {
    TypeIndex type_index = 0;
    uint8_t opaque = 0;        // the definition's opacity, 0..15
    uint8_t light = 0;         // sunlight, 0..15
    uint8_t torch_light = 0;   // light of emitting voxels, 0..15
    uint8_t flags = 0;         // low 4 bits: water level
    int water_level() const { return flags & 15; }
};
static_assert(sizeof(Voxel) == 6);

enum class ChunkRenderState : uint8_t { Pending, RenderingRequested, RenderingComplete };

// A 16 x 16 x 16 block of voxels. The world owns chunks and changes their voxels; callers read.
class Chunk {
public:
    Int3 coord;            // chunk coordinates
    Vector3d position;     // voxel-world position of the chunk's centre
    bool above_surface = false;   // generated above the terrain: no voxel at generation
    bool populated = false;       // terrain and decorations (trees) are in
    bool is_dirty = false;        // its mesh no longer matches its voxels or light
    bool nav_mesh_ready = false;  // set by the navigation builder
    ChunkRenderState render_state = ChunkRenderState::Pending;
    engine::GameObject* scene_object = nullptr;   // set by the renderer side

    const Voxel& voxel(int index) const { return voxels_[static_cast<size_t>(index)]; }
    std::span<const Voxel, kChunkVolume> voxels() const { return voxels_; }
    // Tint of a voxel; opaque white when it has none.
    Color32 tint(int index) const;
    // Resistance a damaged voxel has left, or its definition's full points when undamaged.
    int resistance_left(int index, const VoxelDefinition* definition) const;
    Int3 origin() const { return {coord.x * 16, coord.y * 16, coord.z * 16}; }

    // Occupancy, one bit per voxel: row (y * 16 + z), bit x. Maintained by the world.
    const std::array<uint16_t, 256>& opaque_rows() const { return opaque_rows_; }
    const std::array<uint16_t, 256>& drawn_rows() const { return drawn_rows_; }
    const std::array<uint16_t, 256>& translucent_rows() const { return translucent_rows_; }

private:
    friend class VoxelWorld;
    friend struct WorldInternals;
    std::array<Voxel, kChunkVolume> voxels_{};
    std::array<uint16_t, 256> opaque_rows_{};
    std::array<uint16_t, 256> drawn_rows_{};
    std::array<uint16_t, 256> translucent_rows_{};   // drawn and not opaque
    std::vector<std::pair<uint16_t, Color32>> tints_;        // sorted by index
    std::vector<std::pair<uint16_t, uint8_t>> damage_;       // sorted by index: resistance left
    std::array<Chunk*, 6> neighbours_{};                     // FaceDirection order
    uint32_t version_ = 0;               // bumped by every change that needs a new mesh
    bool in_dirty_list_ = false;
    bool mesh_delivered_ = false;
    bool mesh_in_flight_ = false;
    bool unsaved_ = false;   // edited since its record was last handed to the chunk store
    uint8_t light_pending_ = 0;
};

// One entry of a 3 x 3 x 3 neighbourhood.
struct VoxelNeighbour {
    Chunk* chunk = nullptr;        // nullptr when the place is in no loaded chunk
    int voxel_index = 0;
    Vector3d position;
    TypeIndex type_index() const { return chunk ? chunk->voxel(voxel_index).type_index : TypeIndex{0}; }
};
// Slot of offset (dx, dy, dz), each -1..1, in the rotated frame: dx left/right, dy below/above,
// dz back/forward. Slot 13 is the centre.
constexpr int neighbour_slot(int dx, int dy, int dz) { return (dy + 1) * 9 + (dz + 1) * 3 + (dx + 1); }

// The mesher's output: one 16-byte record per drawn face; the renderer rebuilds the face's
// four corners in its vertex shader (6 vertices per face, no vertex or index buffer).
//   position  x | y << 4 | z << 8: the voxel in the chunk (0..15 each); bits 12-15 the surface
//             height of a lowered top, (h + 1) / 16 of the block (15: a full block)
//   layer     layer of the world's texture array
//   face      bits 0-2 FaceDirection; bit 3: the quad is split along corners 1-3, else 0-2
//   ao        ambient occlusion of corner k in bits 2k..2k+1, 0 (darkest) .. 3 (open)
//   light     per corner: sunlight << 4 | torch light, 0..15 each
//   tint      RGBA
// Corner k of a face sits at face_corners()[face][k]; the quad is counter-clockwise seen from
// outside. As a buffer texture of GL_RGBA32UI, one texel is one face (x: position | layer <<
// 16, y: face | ao << 8, z: light, w: tint). Faces come in three sections, drawn in this order:
// opaque, cutout (alpha test), transparent (blended, back to front if wanted).
struct ChunkFace {
    uint16_t position = 0;
    uint16_t layer = 0;
    uint8_t face = 0;
    uint8_t ao = 0;
    uint16_t reserved = 0;
    std::array<uint8_t, 4> light{};
    Color32 tint;
    int x() const { return position & 15; }
    int y() const { return (position >> 4) & 15; }
    int z() const { return (position >> 8) & 15; }
    FaceDirection direction() const { return static_cast<FaceDirection>(face & 7); }
    int corner_ao(int k) const { return (ao >> (2 * k)) & 3; }
};
static_assert(sizeof(ChunkFace) == 16);

// A corner of a face: its offset from the voxel's minimum corner (0 or 1 on each axis) and its
// texel coordinates (0 or 16; (0, 0) is the top-left of the picture, v grows downwards).
struct FaceCorner {
    uint8_t x, y, z, u, v;
};
const std::array<std::array<FaceCorner, 4>, kFaceCount>& face_corners();

// One corner as the vertex shader rebuilds it, for tools and tests: position in the chunk in
// 1/256 voxel (relative to its minimum corner), direction, occlusion, light, layer, texels, tint.
struct ChunkVertex {
    uint16_t x = 0, y = 0, z = 0;
    FaceDirection face = FaceDirection::Top;
    uint8_t ao = 0;
    uint8_t light = 0;
    uint16_t layer = 0;
    uint8_t u = 0, v = 0;
    Color32 tint;
};

enum class MeshSection : uint8_t { Opaque = 0, Cutout = 1, Transparent = 2 };

struct ChunkMesh {
    std::vector<ChunkFace> faces;                   // sections one after another
    std::array<uint32_t, 3> section_quads{};        // faces per MeshSection
    size_t quad_count() const { return faces.size(); }
    uint32_t section_first_quad(MeshSection s) const;
    bool empty() const { return faces.empty(); }
    // The corners of every face, four per face in drawing order (the quad's two triangles are
    // corners 0, 1, 2 and 0, 2, 3 of each four).
    std::vector<ChunkVertex> vertices() const;
};

struct ReadyMesh {
    Int3 chunk;            // chunk coordinates
    Vector3d position;     // voxel-world position of the chunk's minimum corner
    ChunkMesh mesh;        // an empty mesh replaces an earlier one
};

// One layer of the world's texture array: 16 x 16 RGBA texels, rows top to bottom, and a normal
// map of the same size (xyz in rgb, 128 = 0).
struct TextureLayer {
    static constexpr int kSize = 16;
    std::string name;
    std::string normal_map;
    std::array<uint8_t, kSize * kSize * 4> pixels{};
    std::array<uint8_t, kSize * kSize * 4> normals{};
};

// A data value read from an asset file, for code that may not parse files itself.
class AssetNode {
public:
    using Array = std::vector<AssetNode>;
    using Object = std::vector<std::pair<std::string, AssetNode>>;
    AssetNode() = default;
    explicit AssetNode(bool v) : value_(v) {}
    explicit AssetNode(double v) : value_(v) {}
    explicit AssetNode(std::string v) : value_(std::move(v)) {}
    explicit AssetNode(Array v) : value_(std::move(v)) {}
    explicit AssetNode(Object v) : value_(std::move(v)) {}

    bool is_null() const { return value_.index() == 0; }
    bool is_bool() const { return value_.index() == 1; }
    bool is_number() const { return value_.index() == 2; }
    bool is_string() const { return value_.index() == 3; }
    bool is_array() const { return value_.index() == 4; }
    bool is_object() const { return value_.index() == 5; }
    bool as_bool() const { return is_bool() && std::get<1>(value_); }
    double as_number() const { return is_number() ? std::get<2>(value_) : 0.0; }
    const std::string& as_string() const;
    const Array& items() const;
    const Object& members() const;
    // Member of an object by key; nullptr when absent or not an object.
    const AssetNode* find(std::string_view key) const;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> value_;
};

// Rule assets: the game implements them, the world finds and drives them at each load.
class ConnectedVoxelAsset {
public:
    virtual ~ConnectedVoxelAsset() = default;
    // Called each time a world loads, with that world.
    virtual void Init(VoxelWorld* env) = 0;
};

class TextureVariationAsset {
public:
    virtual ~TextureVariationAsset() = default;
    virtual VoxelDefinition* attached_definition() const = 0;
    // The faces it hooks, bit (1 << FaceDirection) each.
    virtual uint8_t face_mask() const = 0;
    virtual int variation_count() const = 0;
    virtual std::string variation_texture(int i) const = 0;
    virtual std::string variation_normal_map(int i) const = 0;
    virtual void set_variation_texture_index(int i, int texture_index) = 0;
    // Called after every variation's texture index is written.
    virtual void Init() = 0;
};

class VoxelLibrary;

// What an asset factory gets besides the file's data.
class AssetContext {
public:
    AssetContext(VoxelLibrary& library, std::string file) : library_(library), file_(std::move(file)) {}
    // The library's definition of that name; nullptr (and an error) when there is none.
    VoxelDefinition* definition(std::string_view name);
    void error(std::string_view message);
    void add(std::unique_ptr<ConnectedVoxelAsset> asset);
    void add(std::unique_ptr<TextureVariationAsset> asset);
    const std::string& file() const { return file_; }
    bool failed() const { return failed_; }

private:
    VoxelLibrary& library_;
    std::string file_;
    bool failed_ = false;
    std::vector<std::unique_ptr<ConnectedVoxelAsset>> connected_;
    std::vector<std::unique_ptr<TextureVariationAsset>> variations_;
    friend class VoxelLibrary;
};

// Builds the assets of one rule file of its type (the file's "type" member).
using AssetFactory = std::function<void(const AssetNode& data, AssetContext& context)>;

// How the world's navigation meshes are built and its agents walk: read from the library
// folder's navigation.json ({"agentHeight", "agentRadius", "agentClimb", "cellSize",
// "agentSpeed"}, every key optional), else these defaults. Heights in voxels, speed in voxels
// per second; cellSize is the horizontal resolution, 1, 0.5 or 0.25 of a voxel.
struct NavigationSettings {
    float agent_height = 1.8f;
    float agent_radius = 0.35f;
    float agent_climb = 1.0f;
    float cell_size = 0.5f;
    float agent_speed = 3.5f;
};

// Definitions, texture recipes and rule assets, loaded once per run and shared by the worlds.
//   <folder>/definitions.json  {"definitions": [{"name", "render", "textures", ...}]}
//   <folder>/textures.json     {"textures": [{"name", "pattern", "color", ...}]}
//   <folder>/rules/*.json      {"type": "<asset type>", ...}, built by the factory of that type
// A file that cannot be read or has a bad value is reported in errors() and skipped whole; the
// other files still load. A second texture-variation asset on a definition is kept when it
// hooks other faces (the two combine by face) and refused, naming both files, when a face is
// hooked by both.
//
// The library is frozen by the first world built on it (prepare()): its definitions get their
// type indices in library order, texture-variation assets are attached, their textures added
// and their Init() called. From then on worlds only read it, except that a world may register
// further definitions (placement answers, rule replacements), which take the next indices.
class VoxelLibrary {
public:
    VoxelLibrary();
    ~VoxelLibrary();
    VoxelLibrary(const VoxelLibrary&) = delete;
    VoxelLibrary& operator=(const VoxelLibrary&) = delete;

    // Factories must be added before load_folder.
    void add_asset_type(std::string type, AssetFactory factory);
    // False when any file had an error (see errors()).
    bool load_folder(const std::string& folder);

    VoxelDefinition* add_definition(std::unique_ptr<VoxelDefinition> definition);
    VoxelDefinition* find_definition(std::string_view name) const;
    const std::vector<std::unique_ptr<VoxelDefinition>>& definitions() const { return definitions_; }
    void add_asset(std::unique_ptr<ConnectedVoxelAsset> asset);
    void add_asset(std::unique_ptr<TextureVariationAsset> asset);
    const std::vector<std::unique_ptr<ConnectedVoxelAsset>>& connected_voxel_assets() const { return connected_; }
    const std::vector<std::unique_ptr<TextureVariationAsset>>& texture_variation_assets() const { return variations_; }

    // The 16 x 16 picture of a texture name from its recipe; a missing recipe gives a magenta
    // and black checker board (and false).
    bool make_texture(std::string_view name, std::array<uint8_t, 1024>& pixels) const;

    const std::vector<std::string>& errors() const { return errors_; }
    // From <folder>/navigation.json; a malformed file is an error and leaves the defaults.
    const NavigationSettings& navigation_settings() const { return navigation_; }
    void add_error(std::string message) { errors_.push_back(std::move(message)); }

    // Freezes the library (see above). Called by every world's load; only the first call acts.
    void prepare();
    bool prepared() const { return prepared_; }
    // A definition gets a type index once; registering again, or nullptr, changes nothing.
    // Indices go up from 1 in registration order. Main thread.
    TypeIndex register_definition(VoxelDefinition* definition);
    VoxelDefinition* definition(TypeIndex type_index) const;
    size_t definition_count() const;
    // The texture array shared by the worlds: index of a layer made from a texture name (and
    // an optional normal map name); the same pair always answers the same layer. Main thread.
    int add_texture(std::string_view texture, std::string_view normal_map = {});
    const std::vector<TextureLayer>& texture_layers() const;

    struct TextureRecipe;
    struct Registry;

private:
    bool load_definitions(const std::string& path);
    bool load_textures(const std::string& path);
    bool load_rule_file(const std::string& path);
    // Refuses a texture-variation asset that hooks a face another asset already hooks on the
    // same definition.
    bool accept_variation(const TextureVariationAsset& asset, const std::string& file);
    void load_textures_of(VoxelDefinition& definition);
    friend struct WorldInternals;

    std::vector<std::unique_ptr<VoxelDefinition>> definitions_;
    std::vector<std::unique_ptr<ConnectedVoxelAsset>> connected_;
    std::vector<std::unique_ptr<TextureVariationAsset>> variations_;
    std::vector<std::pair<std::string, AssetFactory>> factories_;
    std::vector<std::unique_ptr<TextureRecipe>> recipes_;
    std::vector<std::string> errors_;
    std::vector<std::string> variation_files_;   // beside variations_
    std::unique_ptr<Registry> registry_;
    NavigationSettings navigation_;
    bool prepared_ = false;
};

enum class TerrainKind : uint8_t {
    Hills,   // seeded height map: grass, dirt, stone, sand, water, trees
    Empty,   // air everywhere, full sunlight: for hand-built worlds
};

struct WorldSettings {
    uint32_t seed = 1;
    TerrainKind terrain = TerrainKind::Hills;
    int view_distance = 8;          // chunks, horizontally, around the anchor
    int height_chunks = 8;          // the world spans y = 0 .. 16 * height_chunks - 1
    int worker_threads = 0;         // 0: one per core, less one for the main thread
    int sea_level = 30;
    std::string default_voxel = "Brick";
    // Names of the definitions terrain is made of.
    std::string grass = "Grass", dirt = "Dirt", stone = "Stone", sand = "Sand",
                water = "Water", wood = "Wood", leaves = "Leaves", bedrock = "Bedrock";
    Vector3d world_pivot;
    float damage_duration = 2.0f;   // seconds a damaged voxel shows its damage before it recovers
    // Template (assets/templates/NAME.json) of voxel placeholders: an object carrying a
    // VoxelPlaceholderBase, with a child "DamageIndicator" carrying a MeshRenderer (registered as
    // "VoxelMeshRenderer").
    std::string placeholder_template = "VoxelPlaceholder";
    // Point lights: whether the world's shaders take bright point lights, and whether they use
    // the render pipeline's own lights instead; light scattering and intensity.
    bool bright_point_lights = true;
    bool native_lights = false;
    float lightScattering = 1.0f;
    float lightIntensityMultiplier = 1.0f;
    int max_columns_lit_per_update = 64;
    // SQLite file of edited chunks (usually in the data directory). Every chunk changed by a
    // placement, a clearing or a destruction is saved there, and loaded instead of generated
    // when its column comes back. Empty: edited chunks are kept in memory for the world's life.
    std::string chunk_store;
    // Navigation meshes for the loaded columns (with the library's navigation settings) and a
    // crowd of agents on them. Off: no tile is built and no chunk's navigation mesh is ready.
    bool navigation = false;
    // Called for each job the world's pool runs; the handle it returns is held until the job
    // has run (see JobPool::set_job_mark). Empty: jobs are not marked.
    std::function<std::shared_ptr<void>()> job_mark;
};

struct PlaceOptions {
    int rotation = 0;           // 0 forward, 1 right, 2 back, 3 left
    bool play_sound = false;
    bool refresh_now = true;    // request the chunk's mesh at once, ahead of other work
};

struct DamageOptions {
    bool particles = true;
    bool sound = true;
    bool cracks = true;        // show damage on voxels that survive
    bool recoverable = true;   // survivors recover after the damage duration
    // damage_area: solid voxels near the blast left loose (no path through solid voxels to
    // the ground or to a mass bigger than kLooseVoxelBound) become dynamic bodies that fall
    // and merge back into the grid when they rest. Only while a game runs (they need scene
    // objects).
    bool loose_fall = true;
};

struct RedrawOptions {
    bool include_neighbours = false;
    bool refresh_lightmap = true;
    bool refresh_mesh = true;
    bool ignore_frustum = false;   // mesh now even if the chunk is out of the camera's view
};

struct CameraView {
    engine::Vector3 position;     // engine world space
    engine::Vector3 forward{0, 0, 1};
    engine::Vector3 up{0, 1, 0};
    float vertical_fov_degrees = 60;
    float aspect = 16.0f / 9.0f;
    float near_plane = 0.1f, far_plane = 500;
};

// Change events, raised on the main thread to every subscriber in the order they subscribed.
// The defaults do nothing. A subscriber may unsubscribe (itself or another) during an event;
// one that subscribes during an event hears the next one.
class WorldListener {
public:
    virtual ~WorldListener() = default;
    virtual void on_voxel_placed(Vector3d /*position*/, const VoxelDefinition&, bool /*play_sound*/) {}
    // A voxel emptied by clear_voxel (not by damage: that is on_voxel_destroyed).
    virtual void on_voxel_cleared(Vector3d /*position*/, const VoxelDefinition& /*was*/) {}
    // A voxel that took damage and survived.
    virtual void on_voxel_damaged(Chunk&, int /*voxel_index*/, int /*resistance_left*/, bool /*cracks*/,
                                  bool /*recoverable*/) {}
    virtual void on_voxel_destroyed(Vector3d /*position*/, const VoxelDefinition&, bool /*particles*/, bool /*sound*/) {}
    // A chunk entered the world (generated, or loaded from the chunk store).
    virtual void on_chunk_loaded(const Chunk&) {}
    // A chunk's new mesh is ready (it is in the next take_meshes()).
    virtual void on_chunk_meshed(Int3 /*chunk*/) {}
    // A chunk left the world; its voxels are no longer readable.
    virtual void on_chunk_unloaded(Int3 /*chunk*/) {}
};

// What a voxel raycast hit.
struct VoxelHit {
    Int3 voxel;                 // the solid voxel hit
    Int3 before;                // the cell the ray crossed just before it (where a placement goes)
    FaceDirection face = FaceDirection::Top;   // the face of `voxel` the ray came in through
    double distance = 0;        // from the ray's origin to where it enters the voxel
    Vector3d point;             // that entry point
    const VoxelDefinition* definition = nullptr;
};

// A box moved against the solid voxels: how far it went, and on which axes it was stopped.
struct BoxMove {
    Vector3d moved;
    bool blocked_x = false, blocked_y = false, blocked_z = false;
};

// Rigid bodies in the voxel grid (see VoxelWorld's physics members). 0 is no body.
using BodyId = uint32_t;

// A thrown body: a sphere such as a grenade. Engine positions and velocities.
struct ThrownBody {
    engine::Vector3 position;
    engine::Vector3 velocity;
    float radius = 0.15f;
    float mass = 0.4f;
    float bounciness = 0.4f;
    const engine::Object* owner = nullptr;   // named in the warning when the body is refused
};

// A thrown body's first touch of anything: the voxel grid, a dynamic voxel, another body.
struct BodyContact {
    BodyId body = 0;
    engine::Vector3 point;   // engine position of the touch
};
using ContactHandler = std::function<void(const BodyContact&)>;

struct BodyPose {
    engine::Vector3 position;               // engine position of the body's centre
    std::array<float, 4> rotation{0, 0, 0, 1};   // quaternion x, y, z, w
    engine::Vector3 velocity;
    bool at_rest = false;
};

struct WorldStats {
    size_t chunks_loaded = 0;
    size_t columns_loaded = 0;
    size_t generation_jobs_in_flight = 0;
    size_t mesh_jobs_in_flight = 0;
    size_t meshes_built = 0;
    size_t bytes_per_chunk = 0;
    size_t navigation_tiles = 0;             // tiles in the navigation mesh
    size_t navigation_jobs_in_flight = 0;
    size_t navigation_tiles_built = 0;       // added since the world began, rebuilds included
};

// Drawing pieces of placeholders, dynamic voxels and voxel models, drawn by the world renderer
// from the scene objects that carry them.
struct Material {
    std::string name;
    engine::Color color{1, 1, 1, 1};
    // A damage indicator's crack overlay: 0 shows none, kCrackSteps the most damage.
    int crack_step = 0;
};
inline constexpr int kCrackSteps = 5;
inline constexpr int kLooseVoxelBound = 64;

// Faces built by the chunk mesher, in voxels of the model's grid (1 unit each before scaling),
// with the grid's bounds and the texture layers its faces name.
struct Mesh {
    std::string name;
    ChunkMesh faces;
    engine::Vector3 origin;   // where the grid's minimum corner sits in the object's space
    Bounds bounds;            // in the object's space
};

// What the renderer draws besides the chunks (see collect_drawn_objects).
struct ObjectDraw {
    std::shared_ptr<const Mesh> mesh;
    engine::Vector3 position;   // engine position of the object
    engine::Vector3 scale{1, 1, 1};
    std::array<float, 4> rotation{0, 0, 0, 1};   // quaternion x, y, z, w
};
struct CrackDraw {
    engine::Vector3 position;   // engine position of the damaged voxel's minimum corner
    int step = 1;               // 1 .. kCrackSteps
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

// A voxel's placeholder as the world sees it: a scene object standing at the place of one
// voxel (its centre) when the voxel needs more than the chunk mesh gives it, a damage
// indicator or a dynamic body. The world makes it from the template named in
// WorldSettings::placeholder_template, writes these fields and calls the operations below;
// the game's placeholder component implements them. Main thread only.
class VoxelPlaceholderBase : public engine::Component {
public:
    struct ModelParts {
        engine::Ref<MeshFilter> meshFilter;
        std::shared_ptr<const Mesh> originalMesh;
        Color32 lastMivTintColor;
    };

    int32_t resistancePointsLeft = 0;
    engine::Ref<MeshRenderer> damageIndicator;
    // The chunk of the voxel; set to nullptr by the world before the chunk is freed.
    Chunk* chunk = nullptr;
    int32_t voxelIndex = 0;
    std::string modelTemplate;
    engine::Ref<engine::GameObject> modelInstance;
    Bounds bounds;
    float currentRotationDegrees = 0;
    std::optional<std::vector<ModelParts>> parts;
    std::optional<std::vector<engine::Ref<MeshRenderer>>> modelMeshRenderers;
    engine::Ref<RigidBody> rb;

    virtual Bounds GetWorldSpaceBounds() = 0;
    virtual void ResetLastMivTintColors() = 0;
    virtual MeshFilter* modelMeshFilter() const = 0;
    virtual MeshRenderer* modelMeshRenderer() const = 0;
    virtual Material* damageIndicatorMaterial() = 0;
    virtual void StartHealthRecovery(Chunk* chunk, int voxelIndex, float damageDuration) = 0;
    virtual void Recover() = 0;
    virtual void SetAutoCancelDynamic(float delay) = 0;
    virtual void CancelDynamic() = 0;
    virtual void CancelDynamicNow() = 0;
    virtual void ToggleRenderers(bool enabled) = 0;
};

// How a voxel made dynamic behaves.
struct DynamicOptions {
    engine::Vector3 velocity;
    // Seconds after which its placeholder consolidates it (SetAutoCancelDynamic); 0 or less
    // schedules nothing.
    float duration = 0;
    // Merge back into the grid as soon as the body comes to rest.
    bool merge_when_resting = false;
};

// A voxel model: a small grid of voxels in a data file (see load_voxel_model).
struct VoxelModel {
    std::string name;
    std::string file;
    Int3 size;
    std::vector<const VoxelDefinition*> voxels;   // size.x * size.y * size.z, index (y * size.z + z) * size.x + x
    std::vector<Color32> tints;                   // beside voxels
};

class VoxelWorld {
public:
    VoxelWorld(VoxelLibrary& library, WorldSettings settings);
    ~VoxelWorld();
    VoxelWorld(const VoxelWorld&) = delete;
    VoxelWorld& operator=(const VoxelWorld&) = delete;

    // The live world of the calling thread's game, or nullptr. Any thread of that game may read it.
    static VoxelWorld* instance() { return instance_slot().load(std::memory_order_acquire); }
    // Expires when this world is destroyed: a holder of ids it handed out (agents, bodies)
    // tells its own world from a later one that happens to sit at the same address.
    std::weak_ptr<void> life_token() const;

    // Registers the library's definitions (in library order), builds the texture array,
    // attaches texture-variation assets to their definitions, adds their textures, calls their
    // Init(), then calls Init(this) on every connected-voxel asset. The constructor loads once;
    // call again to reload (waits for running mesh jobs first).
    void load();
    const WorldSettings& settings() const { return settings_; }
    uint32_t seed() const { return settings_.seed; }
    VoxelLibrary& library() const { return library_; }

    // Runs once the columns within the view distance of the first anchor are generated and lit;
    // a handler added after that runs at the next update().
    void add_initialised_handler(std::function<void()> handler);
    bool initialised() const;

    // Registration. A definition gets a type index once; registering again, or nullptr, changes
    // nothing. Indices go up from 1 in registration order.
    TypeIndex register_definition(VoxelDefinition* definition);
    void register_definitions(std::span<VoxelDefinition* const> definitions);
    VoxelDefinition* definition(TypeIndex type_index) const;
    VoxelDefinition* find_definition(std::string_view name) const;
    VoxelDefinition* default_definition() const;
    size_t definition_count() const;   // registered definitions, excluding index 0

    // Coordinates.
    Vector3d world_pivot() const { return settings_.world_pivot; }
    void set_world_pivot(Vector3d pivot) { settings_.world_pivot = pivot; }
    Vector3d to_world_position(engine::Vector3 engine_position) const;
    engine::Vector3 to_engine_position(Vector3d world_position) const;
    static Int3 voxel_coord(Vector3d position);
    static Int3 chunk_coord(Vector3d position);

    // Chunks. Outside the world's height there is no chunk, even with create.
    // With create, a missing chunk's column is generated at once on this thread.
    Chunk* get_chunk(Vector3d position, bool create);
    Chunk* get_chunk_at(Int3 chunk_coord) const;
    // The chunk and voxel index of a position, without creating chunks.
    bool get_voxel_index(Vector3d position, Chunk*& chunk, int& voxel_index) const;
    const Voxel* voxel_at(Vector3d position) const;
    VoxelDefinition* definition_at(Vector3d position) const;

    // Fills the 27 neighbours of a position, oriented by rotation (0 forward, 1 right, 2 back,
    // 3 left): slot neighbour_slot(dx, dy, dz) holds the voxel dx to the rotated right, dy up
    // and dz to the rotated forward.
    void get_voxel_neighbourhood(Vector3d position, int rotation, std::span<VoxelNeighbour, 27> neighbours) const;

    // The world's random value in [0, 1) for a position: fixed per seed and voxel.
    // Thread-safe; inline because texture hooks ask it for every face they draw.
    float get_random_value(Vector3d position) const { return random_value(settings_.seed, position); }
    // min + trunc((max - min) * 0.99999 * v), v = get_random_value(position). Thread-safe.
    int get_random_int(int min, int max, Vector3d position) const { return scale_random(min, max, get_random_value(position)); }
    static float random_value(uint32_t seed, Vector3d position) {
        auto floor_int = [](double v) {
            const int64_t i = static_cast<int64_t>(v);
            return v < static_cast<double>(i) ? i - 1 : i;
        };
        return random_value(seed, floor_int(position.x), floor_int(position.y), floor_int(position.z));
    }
    // The same for the voxel at integer coordinates, for hooks that ask for many voxels at
    // once: random_value(seed, {x, y, z}) with no conversion from doubles.
    static float random_value(uint32_t seed, int64_t x, int64_t y, int64_t z) {
        return static_cast<float>(random_bits(seed, x, y, z)) * (1.0f / 16777216.0f);
    }
    // get_random_int(0, 100, {x, y, z}) of a world of this seed: the voxel's percentile, as
    // texture variations ask it.
    static int random_percentile(uint32_t seed, int64_t x, int64_t y, int64_t z) {
        return percentile_of_bits(random_bits(seed, x, y, z));
    }
    // The random value as 24 bits: value = bits / 2^24.
    static uint32_t random_bits(uint32_t seed, int64_t x, int64_t y, int64_t z) {
        uint64_t h = (seed ^ 0x51A7E5EDu) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(x) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31)) * 0x94D049BB133111EBull;
        h ^= static_cast<uint64_t>(y) * 0xD6E8FEB86659FD93ull;
        h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
        h ^= static_cast<uint64_t>(z) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 32)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((h ^ (h >> 29)) >> 40);
    }
    // scale_random(0, 100, bits / 2^24) by one integer multiply instead of the floating-point
    // steps; equal for every 24-bit value.
    static int percentile_of_bits(uint32_t bits) { return static_cast<int>((uint64_t{bits} * 1677704823u) >> 48); }
    // get_random_int's scaling of a random value v.
    static int scale_random(int min, int max, float v) {
        // A conversion to an integer truncates, as trunc() does, without a library call.
        return min + static_cast<int>(static_cast<int64_t>((static_cast<double>(max) - static_cast<double>(min)) * 0.99999 * v));
    }

    // Placement. The definition's placement hook is asked first: nullptr places nothing,
    // another definition is placed instead (registered first when it has no index).
    // Answers whether a voxel was stored.
    bool place_voxel(Vector3d position, VoxelDefinition* definition, engine::Color tint = {},
                     PlaceOptions options = {});
    bool place_default_voxel(Vector3d position, engine::Color tint = {}, PlaceOptions options = {});
    // Empties a voxel; answers whether there was one.
    bool clear_voxel(Vector3d position, bool refresh_now = true);

    // Damages every voxel whose centre is within radius of the point: damage at the centre,
    // falling off linearly to none at the radius. A voxel whose resistance reaches 0 is
    // emptied. Answers the number of voxels destroyed.
    int damage_area(Vector3d center, int radius, int damage, DamageOptions options = {});
    // Answers true when the voxel was destroyed.
    bool damage_voxel(Vector3d position, int damage, DamageOptions options = {});

    void redraw_chunk(Chunk* chunk, RedrawOptions options = {});

    // Main-thread streaming: generates, lights and requests meshes around the anchor
    // (voxel-world position) within the view distance, unloads what is far, and collects
    // finished jobs. Call once a frame.
    void update(Vector3d anchor);
    // Chunks around the anchor that are meshed; takes effect at the next update().
    void set_view_distance(int chunks) { settings_.view_distance = chunks < 0 ? 0 : chunks; }
    Vector3d anchor() const;
    engine::Vector3 anchor_engine_position() const;
    // A held anchor (tools, scripts) replaces the one callers give update() until released.
    void hold_anchor(std::optional<Vector3d> anchor) { held_anchor_ = anchor; }
    // No generation, light or mesh work was left at the last update() and no job is running.
    bool idle() const;
    // Meshes finished since the last call, in the order they finished (requests go nearest
    // first, chunks in the camera's view ahead of the others). A chunk appears again whenever
    // its mesh is rebuilt; the newest replaces the one before.
    std::vector<ReadyMesh> take_meshes();
    // Chunks whose mesh was handed out and which have been unloaded since the last call.
    std::vector<Int3> take_unloaded_chunks();
    // Blocks until no generation, light or mesh work is left: calls update(anchor()) once an
    // anchor was given, else only finishes lighting and meshing of the chunks that exist. For
    // tests, tools and loading screens.
    void settle();

    // The texture array.
    const std::vector<TextureLayer>& texture_layers() const;
    // Index of a layer made from a texture name (and an optional normal map name); the same
    // pair always answers the same layer.
    int add_texture(std::string_view texture, std::string_view normal_map = {});

    // Camera, for frustum tests and mesh priority.
    void set_camera(std::optional<CameraView> camera);
    const std::optional<CameraView>& camera() const;
    bool chunk_in_frustum(const Chunk& chunk) const;

    // Change events (see WorldListener); a listener is heard until it is removed.
    void add_listener(WorldListener* listener);
    void remove_listener(WorldListener* listener);

    // Edits and the chunk store. Every change of a voxel's type (placement, clearing,
    // destruction) is an edit with a serial number, 1 up. Edits are saved off the main thread:
    // at each update() (and in wait_edits_saved) every chunk edited since the last hand-off is
    // copied once, however many edits it took, and the writer thread commits all the copies it
    // has been handed in one transaction. An edit is acknowledged once edits_saved() reaches its
    // serial: it is then on disk and survives a killed process.
    uint64_t edits_made() const;
    uint64_t edits_saved() const;
    // Hands the pending copies over and blocks until every edit made so far is acknowledged
    // (or a commit failed: see store_error()).
    void wait_edits_saved();
    // Hands the pending copies over and waits, at most `bound`, until every edit made so far is
    // acknowledged; a failed commit is retried meanwhile. Answers whether they all were.
    bool wait_edits_saved_for(std::chrono::milliseconds bound);
    // Empty while the store works; else why edits are kept in memory (pending and retried, or,
    // for a store that could not be read, for this run only). The world logs it once as
    // "Progress will not be saved: ...", and a line when edits are saved again.
    const std::string& store_error() const;
    // Once: the line to log when a corrupt store was moved aside at start; else empty.
    std::string take_store_notice();

    // Queries. Solid voxels are those whose definition is opaque, cutout or custom; water
    // (transparent) and empty places are not. For collision, a place in no loaded chunk counts
    // as solid inside the world's height (the player cannot fall through unloaded ground),
    // below y = 0 as solid, and above the world as empty; a raycast passes through it.
    static bool is_solid(const VoxelDefinition* definition);
    // The first solid voxel along a ray (direction need not be unit length; a zero direction
    // finds nothing) within max_distance, voxel by voxel. A ray that starts inside a solid
    // voxel hits it at distance 0, with `before` the same cell.
    std::optional<VoxelHit> raycast(Vector3d origin, Vector3d direction, double max_distance) const;
    // Whether any solid voxel overlaps the box [min, max] (touching faces do not count).
    bool box_blocked(Vector3d min, Vector3d max) const;
    // Moves the box by `motion` as far as the solid voxels let it, one axis at a time (y, then
    // x, then z), so a player slides along walls and lands on floors.
    BoxMove move_box(Vector3d min, Vector3d max, Vector3d motion) const;

    // Water: level 1..15 of a water voxel (15, the default, fills the block; the mesher draws a
    // lower surface for less, unless water lies on top). Answers false when the place holds no
    // voxel.
    bool set_water_level(Vector3d position, int level);

    // Navigation: whether a chunk's navigation mesh is built for its current voxels. Set by the
    // navigation builder; any change to the chunk's voxels clears it; false for no chunk.
    void set_nav_mesh_ready(Int3 chunk_coord, bool ready);
    bool nav_mesh_ready(Int3 chunk_coord) const;

    // Navigation meshes (WorldSettings::navigation). Each loaded column of chunks gets one tile,
    // built on the world's workers from a copy of its solid voxels and a two-voxel border of
    // its neighbours, added at an update(), which then sets "navigation mesh ready" for each of
    // its chunks; a change within a column rebuilds it (and its neighbours when the change is
    // within their border). Tiles are stitched across column borders.
    // Empty while the navigation works; else why tiles cannot be built or added.
    const std::string& navigation_error() const;
    // The nearest point on the navigation mesh within `reach` voxels horizontally and any
    // height, or nothing.
    std::optional<Vector3d> nearest_navigation_point(Vector3d position, double reach = 2) const;
    // Corners of a walk over the mesh from start to end; empty when either is off the mesh or
    // no walk leads there (a walk that only gets near the end answers its corners).
    std::vector<Vector3d> find_navigation_path(Vector3d start, Vector3d end) const;

    // The world's crowd of navigation agents (see NavigationAgent). Positions are voxel-world
    // positions. add_navigation_agent answers -1 when the place has no mesh below it within
    // reach or the crowd is full; a max_speed not above 0 takes the settings' agentSpeed.
    int add_navigation_agent(Vector3d position, float max_speed);
    void remove_navigation_agent(int agent);
    // False when the agent is unknown or the target is off the mesh.
    bool set_navigation_destination(int agent, Vector3d target);
    Vector3d navigation_agent_position(int agent) const;
    Vector3d navigation_agent_velocity(int agent) const;
    // False once the agent lost the mesh under it (its column unloaded): it stands still
    // until removed and added again.
    bool navigation_agent_on_mesh(int agent) const;
    // Moves every agent by dt seconds (the owner calls it once a frame with the frame time).
    void step_navigation(float dt);

    // Effects. A destruction sound (a clip under assets/sounds/) played at an engine position,
    // and a particle burst at a voxel-world position whose particles take the material colour
    // of a definition's top texture when one is given. Both need a running game and do nothing
    // without one.
    void play_destruction_sound(const std::string& clip, engine::Vector3 engine_position);
    void particle_burst(Vector3d position, engine::ParticleStyle style, int count, float intensity,
                        const VoxelDefinition* material, const engine::ColorGradient& gradient);

    // Regions kept loaded (generated, lit and meshed) besides the anchor's: a centre and a
    // radius in chunks, horizontally. Answers an id for removal.
    int add_keep_loaded_region(Vector3d center, int radius_chunks);
    void remove_keep_loaded_region(int id);

    // A pinned chunk's column stays loaded wherever the anchor goes; pins count.
    void pin_chunk(Int3 chunk_coord);
    void unpin_chunk(Int3 chunk_coord);

    WorldStats stats() const;

    // Physics. Every loaded chunk's solid voxels (opaque and cutout) are a static shape, kept
    // up to date with every edit and dropped when the chunk unloads; bodies fall, bounce and
    // rest on it. Nothing moves until step_physics, which the world's host calls from its
    // fixed update with fixed_delta_time(). Positions here are engine positions: they go
    // through the world pivot.
    //
    // Throws a sphere. Its handler runs once, on the main thread inside step_physics, at its
    // first contact; the body stays until removed. A body whose centre is inside a solid
    // voxel (or that is not finite) is refused: 0, and a warning naming the owner.
    BodyId throw_body(const ThrownBody& body, ContactHandler on_first_contact);
    bool remove_body(BodyId body);
    std::optional<BodyPose> body_pose(BodyId body) const;
    void step_physics(float dt);
    // Bodies in the physics world: thrown bodies and dynamic voxels.
    size_t body_count() const;

    // Placeholders (see VoxelPlaceholderBase). The voxel's placeholder, made from the template
    // when create is set and the voxel is not empty; nullptr when there is none. A placeholder
    // whose chunk unloads is told (its chunk becomes nullptr) and destroyed.
    VoxelPlaceholderBase* get_placeholder(Chunk* chunk, int voxel_index, bool create);
    VoxelPlaceholderBase* get_placeholder(Vector3d position, bool create);
    size_t placeholder_count() const;
    // Takes the voxel out of the grid and puts a physics box in its place, carried by its
    // placeholder (its rb); nullptr when the place holds no voxel or the box cannot be made.
    VoxelPlaceholderBase* make_voxel_dynamic(Vector3d position, DynamicOptions options = {});
    // Turns a placeholder's dynamic voxel back into a static voxel of the grid: into the cell
    // its body's centre lies in, or the first free one above it (up to 8); the body and the
    // placeholder go. Answers false, doing nothing, for a placeholder with no dynamic voxel
    // (also for the second request for the same placeholder).
    bool consolidate_dynamic_voxel(VoxelPlaceholderBase* placeholder);
    size_t dynamic_voxel_count() const;

    // Voxel models. Reads a model file (JSON, see assets/voxels/models/README.md); nullopt,
    // and the reason naming the file in `error`, when it cannot be read or is malformed.
    std::optional<VoxelModel> load_voxel_model(const std::string& file, std::string& error) const;
    // A scene object drawing the model, meshed by the chunk mesher: its voxels shifted by
    // offset (in model voxels) and scaled by scale; nullptr (and a warning naming the model
    // and its file) when the model is empty or too big.
    engine::GameObject* build_model_object(const VoxelModel& model, engine::Vector3 offset, engine::Vector3 scale);
    // For the renderer, each frame: the live, enabled models and dynamic voxels the world made,
    // and the crack overlays of damaged voxels whose indicator shows.
    void collect_drawn_objects(std::vector<ObjectDraw>& objects, std::vector<CrackDraw>& cracks) const;

    struct Impl;

private:
    struct LiveWorld {
        std::atomic<VoxelWorld*> world{nullptr};
    };
    static std::atomic<VoxelWorld*>& instance_slot() { return platform::game_local<LiveWorld>().world; }
    std::optional<Vector3d> held_anchor_;
    VoxelLibrary& library_;
    WorldSettings settings_;
    std::unique_ptr<Impl> impl_;
    friend struct WorldInternals;
    friend struct WorldOps;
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
