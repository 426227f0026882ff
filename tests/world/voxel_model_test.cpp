// Voxel model files: what a good one meshes to, and a clear reason for every malformed one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "world/voxel_models.h"
#include "world_fixture.h"

namespace {

// The tests of one process share one path, and the process id keeps processes running side by side
// from overwriting each other's file. Each write replaces the previous text, so a table of cases
// can reuse the path.
class VoxelModelTest : public ::testing::Test {
protected:
    std::string write(const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller opens the path.
        std::ofstream(file_) << text;
        return file_.string();
    }
    // Removing a path that was never written is no error.
    ~VoxelModelTest() override { std::filesystem::remove(file_); }

    world_test::TinyWorld w;
    std::filesystem::path file_ = std::filesystem::temp_directory_path() / ("model-" + std::to_string(::getpid()) + ".json");
};

TEST_F(VoxelModelTest, AModelMeshesLikeTheSameVoxelsInAChunk) {
    // Three stones in a row and a glass on the middle one: the row shows its 14 outer faces
    // (glass hides no opaque face) and the glass 5 (the stone hides its bottom).
    std::string error;
    const auto model = w.world->load_voxel_model(
        write(R"({"name": "Row", "size": [3, 2, 1], "palette": {"s": "Stone", "g": {"voxel": "Glass", "tint": "#ff000080"}},
                  "layers": [["sss"], [".g."]]})"),
        error);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(model->name, "Row");
    // Cell 4 is the glass: layer 0 takes cells 0 to 2, and the glass is at x = 1 in layer 1. The
    // hex alpha 80 is 128.
    EXPECT_EQ(model->tints[4], (world::Color32{255, 0, 0, 128}));
    const auto mesh = world::mesh_voxel_model(*w.world, *model, {1, 2, 3});
    ASSERT_TRUE(mesh);
    // Three stones have 18 faces and the two joints hide 4 of them, leaving 14 in the opaque
    // section. The glass loses one of its 6 and goes to the cutout section.
    EXPECT_EQ(mesh->faces.section_quads[0], 14u);
    EXPECT_EQ(mesh->faces.section_quads[1], 5u);
    // The position given is the model's low corner: 1 plus half the width of 3 is 2.5. Extents are
    // half sizes, so a height of 2 gives 1.
    EXPECT_EQ(mesh->bounds.center.x, 2.5f);
    EXPECT_EQ(mesh->bounds.extents.y, 1.0f);
}

TEST_F(VoxelModelTest, AMalformedFileIsRefusedNamingTheFileAndTheFault) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Some cases hold more than one fault, which fixes the order of the checks. A bad size is
    // named before the layers are looked at, and the bad key 'ss' before the layer that uses the
    // missing 's'.
    const Case cases[] = {
        {"", "line 1, column 1"},
        {"[1, 2]", "expected an object with size, palette and layers"},
        {R"({"size": [2, 2], "palette": {}, "layers": []})", "size must be three whole numbers from 1 to 16"},
        {R"({"size": [17, 1, 1], "palette": {}, "layers": [[""]]})", "size must be three whole numbers from 1 to 16"},
        {R"({"size": [1, 1, 1.5], "palette": {}, "layers": [[""]]})", "size must be three whole numbers from 1 to 16"},
        {R"({"size": [1, 1, 1], "palette": {"ss": "Stone"}, "layers": [["s"]]})", "palette key 'ss' must be one character other than '.'"},
        {R"({"size": [1, 1, 1], "palette": {"s": "Marble"}, "layers": [["s"]]})", "palette 's' names unknown voxel 'Marble'"},
        {R"({"size": [1, 1, 1], "palette": {"s": {"voxel": "Stone", "tint": "red"}}, "layers": [["s"]]})",
         "palette 's': tint must read #RRGGBB or #RRGGBBAA"},
        {R"({"size": [1, 2, 1], "palette": {"s": "Stone"}, "layers": [["s"]]})", "layers must hold 2 layers, bottom first"},
        {R"({"size": [2, 1, 1], "palette": {"s": "Stone"}, "layers": [["s"]]})", "layer 0, row 0 must be 2 characters"},
        {R"({"size": [1, 1, 1], "palette": {"s": "Stone"}, "layers": [["x"]]})", "layer 0, row 0: 'x' is not in the palette"},
    };
    for (const Case& c : cases) {
        // Adds the case's text to a failure message, since the cases share these assertions.
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(w.world->load_voxel_model(write(c.text), error));
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the path.
        EXPECT_EQ(error.rfind(file_.string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(w.world->load_voxel_model("/nonexistent/model.json", error));
    EXPECT_NE(error.find("/nonexistent/model.json: "), std::string::npos);
}

TEST_F(VoxelModelTest, AnEmptyModelMakesNoMesh) {
    std::string error;
    // An empty palette is accepted here because '.' needs no entry. Loading succeeds and it is the
    // meshing that answers with nothing.
    const auto model = w.world->load_voxel_model(write(R"({"size": [2, 1, 1], "palette": {}, "layers": [[".."]]})"), error);
    ASSERT_TRUE(model) << error;
    EXPECT_FALSE(world::mesh_voxel_model(*w.world, *model, {}));
}

}  // namespace
