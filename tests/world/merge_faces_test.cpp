// The meshes of a streamed hills world: byte for byte the same as ever without face merging
// (a hash of every record), and with it the same surface in fewer quads, each merged face a
// rectangle of alike faces within its chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/world/chunk_face.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/mesh.h"

namespace {

using Key = std::tuple<int, int, int>;

std::map<Key, world::ChunkMesh> stream_meshes(world::VoxelLibrary& library, bool merge) {
    world::WorldSettings s;
    s.seed = 1234;
    s.view_distance = 3;
    s.worker_threads = 3;
    s.merge_faces = merge;
    world::VoxelWorld world(library, s);
    world.update({0, 40, 0});
    world.settle();
    std::map<Key, world::ChunkMesh> out;
    for (world::ReadyMesh& m : world.take_meshes()) out[{m.chunk.x, m.chunk.y, m.chunk.z}] = std::move(m.mesh);
    return out;
}

uint64_t fnv1a(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// Faces by direction, then voxel.
void sort_faces(std::vector<world::ChunkFace>& faces) {
    std::stable_sort(faces.begin(), faces.end(), [](const world::ChunkFace& a, const world::ChunkFace& b) {
        return std::pair(a.face & 7, a.position & 0xFFF) < std::pair(b.face & 7, b.position & 0xFFF);
    });
}

// The faces of one section of a mesh (0 opaque, 1 cutout, 2 water), a merged face written out
// one voxel each as the unmerged mesher writes them, sorted.
std::vector<world::ChunkFace> unit_faces(const world::ChunkMesh& m, int section) {
    std::vector<world::ChunkFace> out;
    const uint32_t first = m.section_first_quad(world::MeshSection(section));
    for (uint32_t q = first; q < first + m.section_quads[size_t(section)]; ++q) {
        const world::ChunkFace& f = m.faces[q];
        const world::FaceAxes axes = world::face_axes(f.direction());
        for (int j = 0; j <= f.span_rows(); ++j)
            for (int i = 0; i <= f.run(); ++i) {
                world::ChunkFace u = f;
                u.face = static_cast<uint8_t>(f.face & 15);
                u.span = 0;
                u.position = static_cast<uint16_t>(f.position + (i << (4 * axes.first)) + (j << (4 * axes.second)));
                out.push_back(u);
            }
    }
    sort_faces(out);
    return out;
}

bool same_bytes(const std::vector<world::ChunkFace>& a, const std::vector<world::ChunkFace>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(world::ChunkFace)) == 0);
}

struct MergeFaces : testing::Test {
    static void SetUpTestSuite() {
        library = new world::VoxelLibrary;
        library->load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");
        plain = new std::map<Key, world::ChunkMesh>(stream_meshes(*library, false));
    }
    static void TearDownTestSuite() {
        delete plain;
        delete library;
    }
    static world::VoxelLibrary* library;
    static std::map<Key, world::ChunkMesh>* plain;
};
world::VoxelLibrary* MergeFaces::library = nullptr;
std::map<Key, world::ChunkMesh>* MergeFaces::plain = nullptr;

TEST_F(MergeFaces, OffTheMeshesAreByteForByteAsBefore) {
    uint64_t h = 0xcbf29ce484222325ull;
    size_t faces = 0;
    for (const auto& [key, mesh] : *plain) {
        h = fnv1a(h, &key, sizeof key);
        h = fnv1a(h, mesh.section_quads.data(), sizeof mesh.section_quads);
        h = fnv1a(h, mesh.faces.data(), mesh.faces.size() * sizeof(world::ChunkFace));
        faces += mesh.faces.size();
    }
    EXPECT_EQ(plain->size(), 31u);
    EXPECT_EQ(faces, 12754u);
    EXPECT_EQ(h, 12925889660775822359ull) << "the hash of the meshes before face merging existed";
}

// The merged quads cover exactly the unmerged faces, each once, opaque and cutout alike; water
// is as it was; every quad stays inside its chunk and the direction order holds.
TEST_F(MergeFaces, OnTheSameFacesInFewerQuads) {
    const auto merged = stream_meshes(*library, true);
    ASSERT_EQ(merged.size(), plain->size());
    size_t before[2] = {}, after[2] = {}, rectangles = 0;
    for (const auto& [key, mesh] : merged) {
        const world::ChunkMesh& p = plain->at(key);
        const auto where = [&] { return std::to_string(std::get<0>(key)) + ", " + std::to_string(std::get<1>(key)) + ", " + std::to_string(std::get<2>(key)); };
        EXPECT_EQ(mesh.section_quads[2], p.section_quads[2]) << where();
        for (int section = 0; section < 3; ++section) {
            int last_direction = 0;
            const uint32_t first = mesh.section_first_quad(world::MeshSection(section));
            for (uint32_t q = first; q < first + mesh.section_quads[size_t(section)]; ++q) {
                const world::ChunkFace& f = mesh.faces[q];
                const world::FaceAxes axes = world::face_axes(f.direction());
                const int at[3] = {f.x(), f.y(), f.z()};
                ASSERT_LE(at[axes.first] + f.run(), 15) << where();
                ASSERT_LE(at[axes.second] + f.span_rows(), 15) << where();
                ASSERT_GE(int(f.direction()), last_direction) << where();
                last_direction = int(f.direction());
                rectangles += f.run() > 0 && f.span_rows() > 0;
            }
            ASSERT_TRUE(same_bytes(unit_faces(mesh, section), unit_faces(p, section))) << "section " << section << " of " << where();
            if (section < 2) {
                before[section] += p.section_quads[size_t(section)];
                after[section] += mesh.section_quads[size_t(section)];
            }
        }
    }
    EXPECT_LT(after[0], before[0] * 4 / 5) << "opaque quads " << before[0] << " -> " << after[0];
    EXPECT_LT(after[1], before[1] * 9 / 10) << "cutout quads " << before[1] << " -> " << after[1];
    EXPECT_GT(rectangles, 50u) << "faces merged along both axes";
}

// A flat 16 x 16 floor of one texture and light is one face on top; faces that differ in
// texture or occlusion stay apart.
TEST(MergeFacesShapes, AFloorIsOneFaceAndDifferencesSplitIt) {
    struct Case {
        const char* what;
        bool stripe;    // a row of another texture across the floor, at z = 7
        bool pillar;    // a voxel standing on the floor's middle: occlusion around it
        size_t tops_min, tops_max;   // top faces of the floor
    } cases[] = {
        {"a bare floor", false, false, 1, 1},
        {"a stripe of another texture", true, false, 3, 3},
        // The pillar's own top, the 8 occluded faces around it, and rectangles for the rest.
        {"a pillar in the middle", false, true, 10, 20},
    };
    for (const Case& c : cases) {
        world::VoxelLibrary library;
        auto add = [&](const char* name, const char* texture) {
            auto d = std::make_unique<world::VoxelDefinition>();
            d->name = name;
            d->set_all_textures(texture);
            return library.add_definition(std::move(d));
        };
        world::VoxelDefinition* stone = add("Stone", "stone");
        world::VoxelDefinition* brick = add("Brick", "brick");
        world::WorldSettings s;
        s.terrain = world::TerrainKind::Empty;
        s.worker_threads = 1;
        s.height_chunks = 4;
        s.merge_faces = true;
        world::VoxelWorld world(library, s);
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x)
                world.place_voxel({double(x), 20, double(z)}, c.stripe && z == 7 ? brick : stone, {}, {0, false, false});
        if (c.pillar) world.place_voxel({8, 21, 8}, stone, {}, {0, false, false});
        world.settle();
        size_t tops = 0, covered = 0;
        for (const world::ReadyMesh& m : world.take_meshes())
            if (m.chunk == world::Int3{0, 1, 0})
                for (uint32_t q = 0; q < m.mesh.section_quads[0]; ++q) {
                    const world::ChunkFace& f = m.mesh.faces[q];
                    if (f.direction() != world::FaceDirection::Top) continue;
                    ++tops;
                    covered += size_t(f.run() + 1) * size_t(f.span_rows() + 1);
                }
        EXPECT_GE(tops, c.tops_min) << c.what;
        EXPECT_LE(tops, c.tops_max) << c.what;
        EXPECT_EQ(covered, 256u) << c.what << ": every top face once (the pillar's own stands for the one it hides)";
    }
}

}  // namespace
