/*
 * Loads asset folders into a voxel library and checks the definitions, errors, rule assets and
 * textures that come out. Two tests write small JSON files into a temporary folder, while the last
 * reads the shipped assets. Each load goes into a new library, so definitions and errors belong to
 * that load alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/rule_assets.h"
#include "platform/world/types.h"

namespace {

namespace fs = std::filesystem;

// A temporary asset folder, deleted with the object. It takes its name from the running test, so
// it can only be made inside one, and two at once in the same test would share a path.
struct Folder {
    fs::path path;
    Folder() {
        path = fs::temp_directory_path() / ("brickyard_voxels_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same name may have left.
        fs::remove_all(path);
        // The rules folder is made up front because opening a file for writing creates no
        // directories.
        fs::create_directories(path / "rules");
    }
    ~Folder() { fs::remove_all(path); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a load reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(path / name) << text; }
};

// A gives textures by key: the narrower "top" and "sides" win over "all", which remains for face
// 1. B gives one string instead. A names no opacity and gets 15.
TEST(Library, ReadsDefinitionsWithTheirFields) {
    Folder f;
    f.write("definitions.json", R"({"definitions": [
        {"name": "A", "textures": {"all": "x", "top": "t", "sides": "s"}, "resistance": 7, "light": 3},
        {"name": "B", "render": "transparent", "textures": "w", "opacity": 2, "tintable": false}]})");
    world::VoxelLibrary lib;
    EXPECT_TRUE(lib.load_folder(f.path.string()));
    const world::VoxelDefinition* a = lib.find_definition("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->textures[0], "t");
    EXPECT_EQ(a->textures[1], "x");
    EXPECT_EQ(a->textures[4], "s");
    EXPECT_EQ(a->resistance_points, 7);
    EXPECT_EQ(a->light_emission, 3);
    EXPECT_EQ(a->opacity, 15);
    const world::VoxelDefinition* b = lib.find_definition("B");
    EXPECT_EQ(b->render_type, world::RenderType::Transparent);
    EXPECT_EQ(b->opacity, 2);
    EXPECT_FALSE(b->tintable);
}

// A bad file is reported and skipped whole; the good ones still load.
TEST(Library, BadFilesAreReportedAndSkipped) {
    // The error is only a part of the expected message, searched for within the whole.
    struct Case {
        const char* file;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"definitions.json", "{not json", "definitions.json: is not valid JSON"},
        {"definitions.json", R"({"definitions": [{"name": "A"}, {"name": "A"}]})", "definition 'A' is defined twice"},
        {"definitions.json", R"({"definitions": [{"name": "A", "opacity": 16}]})", "'opacity' must be an integer from 0 to 15"},
        {"definitions.json", R"({"definitions": [{"name": "A", "render": "shiny"}]})", "\"render\" must be one of"},
        {"textures.json", R"({"textures": [{"name": "t", "pattern": "zigzag"}]})", "texture 't': unknown pattern"},
        {"rules/r.json", R"({"type": "Mystery"})", "rules/r.json: unknown asset type 'Mystery'"},
    };
    for (const Case& c : cases) {
        Folder f;
        // When another file is the bad one, a good definition goes beside it to show that loading
        // carries on.
        if (std::string(c.file) != "definitions.json") f.write("definitions.json", R"({"definitions": [{"name": "Good"}]})");
        f.write(c.file, c.text);
        world::VoxelLibrary lib;
        EXPECT_FALSE(lib.load_folder(f.path.string())) << c.text;
        // Stops here unless there is exactly one error, since the next line reads the first.
        ASSERT_EQ(lib.errors().size(), 1u) << c.text;
        EXPECT_NE(lib.errors()[0].find(c.error), std::string::npos) << lib.errors()[0];
        // In the case of the double name even the first, valid A is dropped with its file.
        if (std::string(c.file) == "definitions.json") EXPECT_TRUE(lib.definitions().empty()) << "nothing of the bad file";
        else EXPECT_NE(lib.find_definition("Good"), nullptr) << "the good file still loads";
    }
}

// The handlers are added before the load because rule assets are handed to them while it runs; a
// type nobody registered is an error, as the Mystery case above shows. Both handlers count into
// the same total.
TEST(Library, TheShippedAssetsLoadWithTheirRuleTypes) {
    world::VoxelLibrary lib;
    int built = 0;
    lib.add_asset_type("ConnectedVoxel", [&](const world::AssetNode& data, world::AssetContext&) {
        EXPECT_TRUE(data.find("voxelDefinition")->is_string());
        ++built;
    });
    lib.add_asset_type("TextureVariations", [&](const world::AssetNode&, world::AssetContext&) { ++built; });
    EXPECT_TRUE(lib.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels"));
    EXPECT_TRUE(lib.errors().empty());
    EXPECT_EQ(built, 4);
    for (const char* name : {"Grass", "Dirt", "Stone", "Sand", "Water", "Wood", "Leaves", "Bedrock", "Brick"})
        EXPECT_NE(lib.find_definition(name), nullptr) << name;
    // Room for 16 x 16 pixels of four bytes.
    std::array<uint8_t, 1024> pixels{};
    EXPECT_TRUE(lib.make_texture("grass_top", pixels));
    // The unknown name returns false yet still fills the buffer, replacing the grass picture from
    // the call before.
    EXPECT_FALSE(lib.make_texture("no_such_texture", pixels));
    EXPECT_EQ(pixels[0], 0) << "the missing picture is a checker board";
    // Byte 32 starts the ninth pixel of the first row, which has the other colour of the board.
    EXPECT_EQ(pixels[8 * 4], 255);
}

}  // namespace
