// The hash of a run's world edits that `expect world-edits` pins: the same edits in any order give
// the same hash, on every machine; another place or another definition gives another.
#include <gtest/gtest.h>

#include "platform/world/voxel_world.h"
#include "world_fixture.h"

using world_test::TinyWorld;

namespace {

TEST(EditsHash, SameEditsInAnyOrderHashAlikeAndAnyChangeShows) {
    TinyWorld a, b, other_place, other_definition;
    EXPECT_EQ(a.world->edited_places(), 0u);
    EXPECT_EQ(a.world->edits_hash(), 0u);
    const std::uint64_t untouched = a.world->edits_hash();

    // a: stone, glass, then the stone cleared; b: the same places reached in another order.
    a.place(1, 2, 3, a.stone);
    a.place(-3, 2, 5, a.glass);
    a.world->clear_voxel({1, 2, 3});
    b.place(-3, 2, 5, b.lamp);
    b.place(1, 2, 3, b.glass);
    b.world->clear_voxel({1, 2, 3});
    b.place(-3, 2, 5, b.glass);
    EXPECT_EQ(a.world->edited_places(), 2u);
    EXPECT_EQ(a.world->edits_hash(), b.world->edits_hash());
    EXPECT_NE(a.world->edits_hash(), untouched);
    // FNV-1a of (-3, 2, 5, "Glass") plus that of (1, 2, 3, empty): the same number on every platform.
    EXPECT_EQ(a.world->edits_hash(), 0xc37e635e51d14637ull) << std::hex << a.world->edits_hash();

    other_place.place(1, 2, 3, other_place.stone);
    other_place.place(-3, 2, 6, other_place.glass);
    other_place.world->clear_voxel({1, 2, 3});
    other_definition.place(1, 2, 3, other_definition.stone);
    other_definition.place(-3, 2, 5, other_definition.stone);
    other_definition.world->clear_voxel({1, 2, 3});
    EXPECT_NE(other_place.world->edits_hash(), a.world->edits_hash());
    EXPECT_NE(other_definition.world->edits_hash(), a.world->edits_hash());
}

}  // namespace
