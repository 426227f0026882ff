/*
 * Writes rule files into a temporary voxel folder, loads them through a library and checks which
 * are refused and how the accepted ones combine. A RuleFolder prepares the definitions and
 * registers the rule types; a test then adds its files and calls load_folder, in that order. The
 * refusal tests read the collected errors, and the last test builds a world to see which texture
 * each face of a stone shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <set>

#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/rule_assets.h"
#include "world/mesh.h"

namespace {

namespace fs = std::filesystem;

// A voxel folder of its own per test, with two definitions and the rule files a case writes.
struct RuleFolder {
    fs::path path;
    world::VoxelLibrary library;
    RuleFolder() {
        // The process id and test name keep concurrent runs and tests apart. current_test_info()
        // is null outside a running test, so a RuleFolder can only be made inside one.
        path = fs::temp_directory_path() / ("brickyard_rules_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before its destructor may have left under the same name.
        fs::remove_all(path);
        fs::create_directories(path / "rules");
        write("definitions.json", R"({"definitions": [{"name": "Stone", "textures": "stone"},
                                                        {"name": "Glass", "render": "cutout", "textures": "glass"}]})");
        Brickwise::register_rule_asset_types(library);
    }
    ~RuleFolder() { fs::remove_all(path); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load follows.
    void write(const std::string& name, const std::string& text) { std::ofstream(path / name) << text; }
    std::string errors() const {
        std::string all;
        for (const auto& e : library.errors()) all += e + "\n";
        return all;
    }
};

TEST(RuleFiles, NullInAReplacementSetIsRefusedWithItsPath) {
    RuleFolder f;
    // The first rule is well formed; only the second entry of the second rule is null, hence the
    // zero-based [1] and [1] in the expected path.
    f.write("rules/glass.json", R"({"type": "ConnectedVoxel", "voxelDefinition": "Glass", "ruleEvent": "WhenRendering",
        "config": [{"action": "Random", "replacementVoxelDefinitionSet": ["Stone"]},
                   {"action": "Random", "replacementVoxelDefinitionSet": ["Stone", null]}]})");
    EXPECT_FALSE(f.library.load_folder(f.path.string()));
    EXPECT_NE(f.errors().find("rules/glass.json: config[1].replacementVoxelDefinitionSet[1] is null"), std::string::npos)
        << f.errors();
    EXPECT_TRUE(f.library.connected_voxel_assets().empty()) << "the file is skipped whole";
}

// A rule file for Stone with a single variation, which therefore takes the whole share and leaves
// nothing to chance.
std::string variations(const char* side, const char* texture) {
    return std::string(R"({"type": "TextureVariations", "voxelDefinition": "Stone", "side": ")") + side +
           R"(", "config": [{"probability": 1, "texture": ")" + texture + R"("}]})";
}

TEST(RuleFiles, SecondTextureVariationOnAFaceIsRefusedNamingBothFiles) {
    RuleFolder f;
    // AnySide already covers the top face, so the Top rule in b.json collides there. The load
    // reports failure, yet one of the two assets stays in the library.
    f.write("rules/a.json", variations("AnySide", "moss"));
    f.write("rules/b.json", variations("Top", "snow"));
    EXPECT_FALSE(f.library.load_folder(f.path.string()));
    ASSERT_EQ(f.library.errors().size(), 1u) << f.errors();
    const std::string& e = f.library.errors()[0];
    EXPECT_NE(e.find("rules/b.json"), std::string::npos) << e;
    EXPECT_NE(e.find("rules/a.json"), std::string::npos) << e;
    EXPECT_NE(e.find("top face"), std::string::npos) << e;
    EXPECT_EQ(f.library.texture_variation_assets().size(), 1u);
}

// Two assets on different faces of one definition combine: each face shows its own asset.
TEST(RuleFiles, TextureVariationsOnDifferentFacesCombine) {
    RuleFolder f;
    f.write("rules/a.json", variations("Top", "snow"));
    f.write("rules/b.json", variations("Left", "moss"));
    ASSERT_TRUE(f.library.load_folder(f.path.string())) << f.errors();
    world::WorldSettings s;
    s.terrain = world::TerrainKind::Empty;
    s.worker_threads = 1;
    world::VoxelWorld w(f.library, s);
    // A lone voxel in an empty world has all six faces exposed and yields a single mesh.
    w.place_voxel({4, 4, 4}, w.find_definition("Stone"), {}, {0, false, false});
    w.settle();
    auto meshes = w.take_meshes();
    ASSERT_EQ(meshes.size(), 1u);
    std::set<std::pair<int, std::string>> faces;
    for (const auto& f : meshes[0].mesh.faces)
        faces.insert({f.face & 7, w.texture_layers()[f.layer].name});
    const int top = static_cast<int>(world::FaceDirection::Top), left = static_cast<int>(world::FaceDirection::Left);
    const int right = static_cast<int>(world::FaceDirection::Right);
    EXPECT_TRUE(faces.count({top, "snow"}));
    EXPECT_TRUE(faces.count({left, "moss"}));
    EXPECT_TRUE(faces.count({right, "stone"})) << "unhooked faces keep the definition's texture";
    // Snow on top, moss on the left and stone on the other four; a face drawn with two textures
    // would add a seventh pair.
    EXPECT_EQ(faces.size(), 6u);
}

}  // namespace
