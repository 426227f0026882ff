// The chunk store's record of one chunk: its definitions by name (type indices belong to one
// library's run), then per voxel a palette entry and the flags byte, then the tints.
//   "BYC1", u16 names, names as (u8 length, bytes), 4096 x u16 palette entry (0: empty),
//   4096 x u8 flags, u16 tints, tints as (u16 voxel index, r, g, b, a)
#include <cstring>

#include "world/world_internals.h"

namespace world {
namespace {

// Low byte first, whatever the machine's own byte order: 0x0102 is stored as 02 01, and
// Reader::u16() puts it together the same way.
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Cursor over a record of untrusted length. The first read past the end clears ok for good, and
// later reads then give 0 without moving, so a caller may read several fields and test once. It
// holds a reference, so the string must outlive it.
struct Reader {
    const std::string& in;
    size_t at = 0;
    bool ok = true;
    bool need(size_t n) { return ok = ok && at + n <= in.size(); }
    uint8_t u8() { return need(1) ? static_cast<uint8_t>(in[at++]) : 0; }
    uint16_t u16() {
        if (!need(2)) return 0;
        const uint16_t v = static_cast<uint16_t>(static_cast<uint8_t>(in[at]) | static_cast<uint8_t>(in[at + 1]) << 8);
        at += 2;
        return v;
    }
};

}  // namespace

// Palette entries are numbered in order of first appearance, so voxels of types 7, 0, 7, 3 are
// written as 1, 0, 1, 2 with the names of 7 and 3 in front. The names are known only after the
// scan, hence the separate body.
std::string encode_chunk(const VoxelWorld::Impl& w, const Chunk& c) {
    std::vector<TypeIndex> palette{0};
    // Indexed by type index, with 0 meaning not seen yet; the extra slot makes the highest
    // registered index valid.
    std::vector<uint16_t> entry(w.registry->count + 1, 0);
    std::string body;
    body.reserve(kChunkVolume * 3);
    for (const Voxel& v : c.voxels()) {
        if (v.type_index && !entry[v.type_index]) {
            entry[v.type_index] = static_cast<uint16_t>(palette.size());
            palette.push_back(v.type_index);
        }
        put16(body, v.type_index ? entry[v.type_index] : 0);
    }
    for (const Voxel& v : c.voxels()) body.push_back(static_cast<char>(v.flags));
    std::string out = "BYC1";
    // The empty entry 0 is not counted or named; the reader puts it back itself.
    put16(out, static_cast<uint16_t>(palette.size() - 1));
    for (size_t i = 1; i < palette.size(); ++i) {
        const std::string& name = w.registry->definitions[palette[i]]->name;
        const size_t n = std::min<size_t>(name.size(), 255);
        out.push_back(static_cast<char>(n));
        out.append(name, 0, n);
    }
    out += body;
    std::vector<std::pair<uint16_t, Color32>> tints;
    for (int i = 0; i < kChunkVolume; ++i)
        if (c.voxel(i).type_index && !(c.tint(i) == Color32{})) tints.push_back({static_cast<uint16_t>(i), c.tint(i)});
    put16(out, static_cast<uint16_t>(tints.size()));
    for (const auto& [i, t] : tints) {
        put16(out, i);
        out.append({static_cast<char>(t.r), static_cast<char>(t.g), static_cast<char>(t.b), static_cast<char>(t.a)});
    }
    return out;
}

std::string decode_chunk(VoxelWorld& world, Chunk& c, const std::string& record) {
    // The whole record is checked before the chunk is touched, in time proportional to the
    // record's fixed parts: a record longer than its contents say is refused without a scan.
    if (record.size() > kMaxChunkRecordBytes)
        return "the record is " + std::to_string(record.size()) + " bytes, more than a record can be";
    if (record.size() < 6 || record.compare(0, 4, "BYC1") != 0) return "not a chunk record (no BYC1 header)";
    Reader r{record, 4};
    const uint16_t names = r.u16();
    if (names > kChunkVolume) return "it names " + std::to_string(names) + " definitions, more than a chunk can hold";
    std::vector<std::string> palette_names;
    for (uint16_t i = 0; i < names; ++i) {
        const uint8_t n = r.u8();
        if (!r.need(n)) return "it ends inside definition name " + std::to_string(i + 1) + " of " + std::to_string(names);
        palette_names.push_back(record.substr(r.at, n));
        r.at += n;
    }
    if (!r.need(kChunkVolume * 3 + 2)) return "it ends before its voxels do";
    const size_t body = r.at;
    for (int i = 0; i < kChunkVolume; ++i) {
        const uint16_t e = r.u16();
        if (e > names) return "voxel " + std::to_string(i) + " names definition " + std::to_string(e) + " of " + std::to_string(names);
    }
    r.at += kChunkVolume;   // flags: any value is a flags byte
    const uint16_t count = r.u16();
    if (record.size() - r.at != static_cast<size_t>(count) * 6)
        return "it holds " + std::to_string(record.size() - r.at) + " bytes after its voxels where " + std::to_string(count) +
               " tints take " + std::to_string(count * 6);

    std::vector<const VoxelDefinition*> palette{nullptr};
    for (const std::string& name : palette_names) {
        VoxelDefinition* d = world.find_definition(name);
        if (!d) d = world.library().find_definition(name);
        // A definition the library no longer has leaves its voxels empty.
        if (d && d->type_index() == 0) world.register_definition(d);
        palette.push_back(d);
    }
    r.at = body;
    auto& voxels = WorldInternals::voxels(c);
    for (int i = 0; i < kChunkVolume; ++i) {
        const VoxelDefinition* d = palette[r.u16()];
        voxels[static_cast<size_t>(i)] = Voxel{};
        if (!d) continue;
        voxels[static_cast<size_t>(i)].type_index = d->type_index();
        voxels[static_cast<size_t>(i)].opaque = d->opacity;
    }
    for (int i = 0; i < kChunkVolume; ++i) {
        const uint8_t flags = r.u8();
        if (voxels[static_cast<size_t>(i)].type_index) voxels[static_cast<size_t>(i)].flags = flags;
    }
    auto& tints = WorldInternals::tints(c);
    tints.clear();
    r.u16();
    for (uint16_t k = 0; k < count; ++k) {
        const uint16_t i = r.u16();
        Color32 t{r.u8(), r.u8(), r.u8(), r.u8()};
        if (i < kChunkVolume && voxels[i].type_index) tints.push_back({i, t});
    }
    WorldInternals::damage(c).clear();
    rebuild_rows(c, WorldInternals::impl(world).registry->class_of_type.get());
    return {};
}

}  // namespace world
