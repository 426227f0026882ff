// The snapshot's row copy (vector shuffles where the processor has them) against the plain
// reading of each voxel, over rows of every byte pattern: types with both bytes set, light and
// torch values up to 255 (whose low four bits of sunlight are what the byte keeps).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "platform/world/chunk.h"
#include "world/snapshot_rows.h"

namespace {

TEST(SnapshotRows, CopyEqualsReadingEachVoxel) {
    std::mt19937 random(25);
    for (int round = 0; round < 500; ++round) {
        std::array<world::Voxel, 16> row;
        std::array<unsigned char, sizeof row> bytes;
        for (auto& b : bytes) b = static_cast<unsigned char>(random() & (round % 2 ? 0xFF : 0x0F));
        std::memcpy(static_cast<void*>(row.data()), bytes.data(), sizeof row);
        // One past each end is left alone.
        std::array<world::TypeIndex, 18> types;
        std::array<uint8_t, 18> light;
        types.fill(0xABCD);
        light.fill(0xEE);
        world::snapshot_row_copy()(row.data(), types.data() + 1, light.data() + 1);
        for (int x = 0; x < 16; ++x) {
            const world::Voxel& v = row[static_cast<size_t>(x)];
            ASSERT_EQ(types[static_cast<size_t>(x + 1)], v.type_index) << "round " << round << " voxel " << x;
            ASSERT_EQ(light[static_cast<size_t>(x + 1)], static_cast<uint8_t>(v.light << 4 | v.torch_light)) << "round " << round << " voxel " << x;
        }
        EXPECT_EQ(types[0], 0xABCD);
        EXPECT_EQ(types[17], 0xABCD);
        EXPECT_EQ(light[0], 0xEE);
        EXPECT_EQ(light[17], 0xEE);
    }
}

}  // namespace
