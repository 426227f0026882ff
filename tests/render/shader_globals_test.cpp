/*
 * Exercises the global shader property store, where a name is turned into an id and values are set
 * and read by either. The values outlive a single test, so the fixture clears them.
 */
#include "platform/engine/shader_globals.h"

#include <gtest/gtest.h>

#include <array>

namespace {

class ShaderGlobalsTest : public ::testing::Test {
protected:
    // Runs after a failed test too, so values never leak into the next one.
    ~ShaderGlobalsTest() override { engine::clear_global_shader_properties(); }
};

TEST_F(ShaderGlobalsTest, NamesAndIdsReachTheSameValue) {
    int id = engine::shader_property_id("_BWPointLightCount");
    EXPECT_EQ(engine::shader_property_id("_BWPointLightCount"), id);
    EXPECT_NE(engine::shader_property_id("_BWPointLightColor"), id);
    engine::set_global_int("_BWPointLightCount", 32);
    EXPECT_EQ(engine::get_global_int(id), 32);
    // The value was stored as an int; reading it as a float converts it.
    EXPECT_FLOAT_EQ(engine::get_global_float(id), 32.0f);
    // A name that was never given a value reads as 0.
    EXPECT_EQ(engine::get_global_int(engine::shader_property_id("never set")), 0);
    engine::set_global_float(-1, 5);
    EXPECT_FLOAT_EQ(engine::get_global_float(-1), 0) << "an id no name has holds nothing";
}

TEST_F(ShaderGlobalsTest, ArrayKeepsItsFirstLength) {
    int id = engine::shader_property_id("_BWPointLightPosition");
    std::array<engine::Vector4, 4> first{{{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}}};
    engine::set_global_vector_array(id, first);
    std::array<engine::Vector4, 2> shorter{{{9, 9, 9, 9}, {8, 8, 8, 8}}};
    // Only the first two entries are overwritten, leaving 9, 8, 3, 4.
    engine::set_global_vector_array(id, shorter);
    std::array<engine::Vector4, 6> longer{};
    auto values = engine::get_global_vector_array(id);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], (engine::Vector4{9, 9, 9, 9}));
    EXPECT_EQ(values[2], (engine::Vector4{3, 3, 3, 3})) << "entries past a shorter array stay";
    engine::set_global_vector_array(id, longer);
    EXPECT_EQ(engine::get_global_vector_array(id).size(), 4u) << "a longer array is cut";
    // The first four of the six zero vectors were stored, so the old 4 in the last slot is gone.
    EXPECT_EQ(engine::get_global_vector_array(id)[3], (engine::Vector4{}));
}

}  // namespace
