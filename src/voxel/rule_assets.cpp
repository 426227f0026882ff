/*
 * Turns parsed data nodes into ConnectedVoxel and TextureVariations assets.
 * register_rule_asset_types gives the library one builder per type name; a builder creates the
 * asset, fills it through the read helpers and passes it to the context as its last step. The
 * helpers return false on bad input and the builder then returns at once, so one bad rule or
 * variation drops the whole asset rather than adding it half filled.
 */
#include "voxel/rule_assets.h"

#include <cmath>
#include <memory>
#include <string>

#include "voxel/connected_voxel.h"
#include "voxel/texture_variations.h"

namespace Brickwise {
namespace {

using world::AssetContext;
using world::AssetNode;

// An enumeration member by name or by whole number; false (with an error) otherwise.
template <typename E, size_t N>
bool read_enum(const AssetNode& node, const char* const (&names)[N], const std::string& what, AssetContext& ctx, E& out) {
    if (node.is_number()) {
        const double v = node.as_number();
        // Fractions, NaN and infinities fail here, and the bound keeps the cast to int32_t in
        // range.
        if (v == std::floor(v) && std::fabs(v) <= 2147483647.0) {
            out = static_cast<E>(static_cast<int32_t>(v));
            return true;
        }
    } else if (node.is_string()) {
        // The position in `names` becomes the value, so each name table must follow the order of
        // its enumeration: "Replace" is at index 1 of kActionNames and is stored as 1. The
        // comparison is case-sensitive.
        for (size_t i = 0; i < N; ++i) {
            if (node.as_string() == names[i]) {
                out = static_cast<E>(static_cast<int32_t>(i));
                return true;
            }
        }
    }
    // Reached by a wrong kind of node, a number turned away above and an unknown name alike.
    ctx.error(what + " has an unknown value");
    return false;
}

// A definition reference: a name, or null / absent for none.
bool read_definition(const AssetNode* node, const std::string& what, AssetContext& ctx, world::VoxelDefinition*& out) {
    // Cleared first, so `out` is null after an absent reference as well as after a failed one;
    // only the return value tells them apart.
    out = nullptr;
    if (!node || node->is_null()) return true;
    if (!node->is_string()) {
        ctx.error(what + " must be a definition name");
        return false;
    }
    // A name the context can't resolve gives null, which counts as failure here, unlike a
    // reference left out.
    out = ctx.definition(node->as_string());
    return out != nullptr;
}

constexpr const char* kMatchNames[] = {"Anything", "Equals", "NotEquals", "Empty", "NotEmpty"};
constexpr const char* kActionNames[] = {"Nothing", "Replace", "Random", "Cycle"};
constexpr const char* kEventNames[] = {"WhenPlacing", "WhenRendering"};
constexpr const char* kSideNames[] = {"AnySide", "Top", "Bottom", "Forward", "Back", "Left", "Right"};

// Ties a key in the file to the member it fills, so read_rule can handle all the neighbour
// conditions in one loop.
struct ConditionField {
    const char* key;
    ConnectedVoxelConfigMatch ConnectedVoxelConfig::*field;
};
// A new condition needs a row here; without it read_rule rejects its key as an unknown field.
constexpr ConditionField kConditionFields[] = {
    {"tl", &ConnectedVoxelConfig::tl},   {"t", &ConnectedVoxelConfig::t},     {"tr", &ConnectedVoxelConfig::tr},
    {"l", &ConnectedVoxelConfig::l},     {"r", &ConnectedVoxelConfig::r},     {"bl", &ConnectedVoxelConfig::bl},
    {"b", &ConnectedVoxelConfig::b},     {"br", &ConnectedVoxelConfig::br},   {"tc", &ConnectedVoxelConfig::tc},
    {"bc", &ConnectedVoxelConfig::bc},   {"tl2", &ConnectedVoxelConfig::tl2}, {"t2", &ConnectedVoxelConfig::t2},
    {"tr2", &ConnectedVoxelConfig::tr2}, {"l2", &ConnectedVoxelConfig::l2},   {"r2", &ConnectedVoxelConfig::r2},
    {"bl2", &ConnectedVoxelConfig::bl2}, {"b2", &ConnectedVoxelConfig::b2},   {"br2", &ConnectedVoxelConfig::br2},
    {"tl0", &ConnectedVoxelConfig::tl0}, {"t0", &ConnectedVoxelConfig::t0},   {"tr0", &ConnectedVoxelConfig::tr0},
    {"l0", &ConnectedVoxelConfig::l0},   {"r0", &ConnectedVoxelConfig::r0},   {"bl0", &ConnectedVoxelConfig::bl0},
    {"b0", &ConnectedVoxelConfig::b0},   {"br0", &ConnectedVoxelConfig::br0},
};

// `where` names the rule for people ("rule 2"), `json_path` for the file ("config[1]").
bool read_rule(const AssetNode& node, const std::string& where, const std::string& json_path, AssetContext& ctx,
               ConnectedVoxelConfig& rule) {
    // `rule` is filled in step by step, so after a false return it may be partly written and must
    // be thrown away.
    if (!node.is_object()) {
        ctx.error(where + " must be an object");
        return false;
    }
    // A field left out keeps the default of the rule struct; the same goes for "action" and the
    // conditions.
    if (const AssetNode* e = node.find("enabled")) {
        if (!e->is_bool()) {
            ctx.error(where + ": \"enabled\" must be true or false");
            return false;
        }
        rule.enabled = e->as_bool();
    }
    // Loops over the keys in the file rather than over the table, so that a misspelt one, say "tp"
    // for "t", is reported instead of silently leaving its condition at the default.
    for (const auto& [key, value] : node.members()) {
        bool known = false;
        for (const ConditionField& c : kConditionFields) {
            if (key != c.key) continue;
            known = true;
            if (!read_enum(value, kMatchNames, where + ": condition \"" + key + "\"", ctx, rule.*c.field)) return false;
        }
        // These keys are read outside this loop and are listed only to be recognised. A new field
        // of this kind needs an entry here as well as its own reading code.
        static const char* const kOther[] = {"enabled", "action", "replacementVoxelDefinition", "replacementVoxelDefinitionSet"};
        for (const char* k : kOther) known = known || key == k;
        if (!known) {
            ctx.error(where + ": unknown field \"" + key + "\"");
            return false;
        }
    }
    if (const AssetNode* a = node.find("action"))
        if (!read_enum(*a, kActionNames, where + ": \"action\"", ctx, rule.action)) return false;
    if (!read_definition(node.find("replacementVoxelDefinition"), where + ": \"replacementVoxelDefinition\"", ctx,
                         rule.replacementVoxelDefinition))
        return false;
    // An explicit null means the same as leaving the set out.
    if (const AssetNode* set = node.find("replacementVoxelDefinitionSet"); set && !set->is_null()) {
        if (!set->is_array()) {
            ctx.error(where + ": \"replacementVoxelDefinitionSet\" must be a list of definition names");
            return false;
        }
        for (size_t j = 0; j < set->items().size(); ++j) {
            const AssetNode& item = set->items()[j];
            const std::string path = json_path + ".replacementVoxelDefinitionSet[" + std::to_string(j) + "]";
            // A null entry would let Random or Cycle answer none: a set lists definitions only.
            if (item.is_null()) {
                ctx.error(path + " is null; a replacement set lists definition names");
                return false;
            }
            world::VoxelDefinition* d;
            // Nulls were turned away above, so success means `d` is a real definition.
            if (!read_definition(&item, path, ctx, d)) return false;
            // File order and repeated names are kept in the set.
            rule.replacementVoxelDefinitionSet.push_back(d);
        }
    }
    return true;
}

void build_connected_voxel(const AssetNode& data, AssetContext& ctx) {
    // The unique_ptr owns the asset until ctx.add, so each early return frees it.
    auto asset = std::make_unique<ConnectedVoxel>();
    if (const AssetNode* d = data.find("description")) asset->description = d->as_string();
    if (!read_definition(data.find("voxelDefinition"), "\"voxelDefinition\"", ctx, asset->voxelDefinition)) return;
    if (const AssetNode* e = data.find("ruleEvent"))
        if (!read_enum(*e, kEventNames, "\"ruleEvent\"", ctx, asset->ruleEvent)) return;
    if (const AssetNode* config = data.find("config"); config && !config->is_null()) {
        if (!config->is_array()) {
            ctx.error("\"config\" must be a list of rules");
            return;
        }
        // Creates the list before reading any rule, so "config": [] gives a present but empty
        // list, while null or a missing key leaves it absent.
        asset->config.emplace();
        for (size_t i = 0; i < config->items().size(); ++i) {
            // A fresh rule for each entry, so no value carries over from the one before.
            ConnectedVoxelConfig rule;
            if (!read_rule(config->items()[i], "rule " + std::to_string(i + 1), "config[" + std::to_string(i) + "]", ctx, rule))
                return;
            asset->config->push_back(std::move(rule));
        }
    }
    // Ownership moves to the context only once every field has been read.
    ctx.add(std::move(asset));
}

void build_texture_variations(const AssetNode& data, AssetContext& ctx) {
    auto asset = std::make_unique<TextureVariations>();
    if (!read_definition(data.find("voxelDefinition"), "\"voxelDefinition\"", ctx, asset->voxelDefinition)) return;
    if (const AssetNode* s = data.find("side"))
        if (!read_enum(*s, kSideNames, "\"side\"", ctx, asset->side)) return;
    if (const AssetNode* config = data.find("config"); config && !config->is_null()) {
        if (!config->is_array()) {
            ctx.error("\"config\" must be a list of variations");
            return;
        }
        asset->config.emplace();
        for (size_t i = 0; i < config->items().size(); ++i) {
            const AssetNode& v = config->items()[i];
            const std::string where = "variation " + std::to_string(i + 1);
            const AssetNode* p = v.find("probability");
            const AssetNode* t = v.find("texture");
            const AssetNode* n = v.find("normalMap");
            // The order matters: each pointer is tested before it is used. An empty texture name
            // is refused, while "normalMap" may be missing or null.
            if (!v.is_object() || !p || !p->is_number() || !t || !t->is_string() || t->as_string().empty() ||
                (n && !n->is_null() && !n->is_string())) {
                ctx.error(where + " needs a numeric \"probability\", a \"texture\" name and an optional \"normalMap\" name");
                return;
            }
            // Only the weight and the names come from the file. The texture index and the
            // probability range keep their defaults until they are filled in later.
            TextureVariationConfig c;
            c.probability = static_cast<float>(p->as_number());
            c.texture = t->as_string();
            if (n) c.normalMap = n->as_string();
            asset->config->push_back(std::move(c));
        }
    }
    ctx.add(std::move(asset));
}

}  // namespace

void register_rule_asset_types(world::VoxelLibrary& library) {
    library.add_asset_type("ConnectedVoxel", build_connected_voxel);
    library.add_asset_type("TextureVariations", build_texture_variations);
}

}  // namespace Brickwise
