// The meshes of a streamed hills world: byte for byte the same as ever without face merging
// (a hash of every record), and with it the same surface in fewer quads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/world/chunk_face.h"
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

// A merged mesh's faces written out one voxel each, as the unmerged mesher writes them.
std::vector<world::ChunkFace> unit_faces(const world::ChunkMesh& m) {
    std::vector<world::ChunkFace> out;
    for (const world::ChunkFace& f : m.faces)
        for (int i = 0; i <= f.run(); ++i) {
            world::ChunkFace u = f;
            u.face = static_cast<uint8_t>(f.face & 15);
            u.position = static_cast<uint16_t>(f.position + i);
            out.push_back(u);
        }
    return out;
}

bool same_bytes(const std::vector<world::ChunkFace>& a, const std::vector<world::ChunkFace>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(world::ChunkFace)) == 0;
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

// Every merged quad stands for a run of the unmerged faces, in their order; cutout and water
// are as they were; runs never cross a row or outgrow 15 voxels.
TEST_F(MergeFaces, OnTheSameFacesInFewerQuads) {
    const auto merged = stream_meshes(*library, true);
    ASSERT_EQ(merged.size(), plain->size());
    size_t before = 0, after = 0;
    for (const auto& [key, mesh] : merged) {
        const world::ChunkMesh& p = plain->at(key);
        EXPECT_EQ(mesh.section_quads[1], p.section_quads[1]);
        EXPECT_EQ(mesh.section_quads[2], p.section_quads[2]);
        for (const world::ChunkFace& f : mesh.faces) {
            ASSERT_LE(f.x() + f.run(), 15);
            ASSERT_LE(f.run(), 14);
        }
        ASSERT_TRUE(same_bytes(unit_faces(mesh), p.faces)) << std::get<0>(key) << ", " << std::get<1>(key) << ", " << std::get<2>(key);
        before += p.section_quads[0];
        after += mesh.section_quads[0];
    }
    EXPECT_LT(after, before * 9 / 10) << "opaque quads " << before << " -> " << after;
}

}  // namespace
