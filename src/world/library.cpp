// VoxelLibrary: the data files of definitions, texture recipes and rule assets.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "json/bounded_json.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/rule_assets.h"
#include "platform/world/types.h"
#include "world/textures.h"
#include "world/world_internals.h"

namespace world {
namespace {

using nlohmann::json;

// Recurses once per nesting level, so rule factories receive a tree that no longer depends on the
// JSON library. Integers and fractions both become double: 7 and 7.0 give equal nodes, and an
// integer beyond 2^53 may be rounded. Null, like the remaining JSON kinds, falls to the default
// case and becomes an empty node.
AssetNode to_node(const json& j) {
    switch (j.type()) {
        case json::value_t::boolean: return AssetNode(j.get<bool>());
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return AssetNode(j.get<double>());
        case json::value_t::string: return AssetNode(j.get<std::string>());
        case json::value_t::array: {
            AssetNode::Array items;
            items.reserve(j.size());
            for (const auto& e : j) items.push_back(to_node(e));
            return AssetNode(std::move(items));
        }
        case json::value_t::object: {
            // The JSON object iterates in key order, not file order, so the members reach a
            // factory sorted by name.
            AssetNode::Object members;
            for (auto it = j.begin(); it != j.end(); ++it) members.emplace_back(it.key(), to_node(it.value()));
            return AssetNode(std::move(members));
        }
        default: return AssetNode();
    }
}

// Reads a JSON file; on failure answers false with the reason.
bool read_json(const std::string& path, json& out, std::string& error) {
    bounded_json::Problem problem;
    auto parsed = bounded_json::parse_file(path, problem);
    if (!parsed) {
        // The text is the tail of a sentence: callers put the file name and a colon before it. A
        // problem without a line number means that no position in the text is to blame, hence the
        // other wording. The caller's json is left untouched on failure.
        error = problem.line ? "is not valid JSON (" + problem.describe() + ")" : "cannot be read";
        return false;
    }
    out = std::move(*parsed);
    return true;
}

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool read_color(const json& j, Color32& out) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    // Alpha starts at 255, so [200, 10, 0] becomes 200, 10, 0, 255, while a fourth number replaces
    // it. The colour is written only after the loop has passed each component, so a refused one
    // leaves the recipe's default in place.
    int c[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number_integer()) return false;
        c[i] = j[i].get<int>();
        if (c[i] < 0 || c[i] > 255) return false;
    }
    out = {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[3])};
    return true;
}

// An absent key counts as success and leaves the value as it was, so the default, or what the
// caller set earlier, stands. The maximum must not exceed 255, because the result is narrowed to a
// byte.
bool read_byte(const json& d, const char* key, int max, uint8_t& out, std::string& error) {
    auto it = d.find(key);
    if (it == d.end()) return true;
    // The type test comes first because reading a number out of a string would throw. The 64-bit
    // read lets a value such as 4294967296 be seen as too large, where a 32-bit read would wrap it
    // to 0.
    if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > max) {
        error = std::string("'") + key + "' must be an integer from 0 to " + std::to_string(max);
        return false;
    }
    out = static_cast<uint8_t>(it->get<int>());
    return true;
}

// Fills the definition key by key and stops at the first fault, so after a false answer it may be
// half filled. load_definitions() drops it in that case. Keys not named here are ignored.
bool read_definition(const json& d, VoxelDefinition& def, std::string& error) {
    if (!d.is_object() || !d.contains("name") || !d["name"].is_string() || d["name"].get<std::string>().empty()) {
        error = "every definition needs a non-empty \"name\"";
        return false;
    }
    def.name = d["name"].get<std::string>();
    const std::string where = "definition '" + def.name + "': ";
    static const std::pair<const char*, RenderType> kRender[] = {{"empty", RenderType::Empty},
                                                                  {"opaque", RenderType::Opaque},
                                                                  {"cutout", RenderType::Cutout},
                                                                  {"transparent", RenderType::Transparent},
                                                                  {"custom", RenderType::Custom}};
    if (auto it = d.find("render"); it != d.end()) {
        // A value that is not a string matches no entry and so ends in the same error as an
        // unknown word; the string test must precede the read, which would throw.
        auto found = std::find_if(std::begin(kRender), std::end(kRender),
                                  [&](const auto& r) { return it->is_string() && it->get<std::string>() == r.first; });
        if (found == std::end(kRender)) {
            error = where + "\"render\" must be one of empty, opaque, cutout, transparent, custom";
            return false;
        }
        def.render_type = found->second;
    }
    // Must stay ahead of the "opacity" key below, which can override it: a cutout without that key
    // ends at 0, one with "opacity": 3 ends at 3. An opaque definition keeps its default unless
    // the key is given.
    if (def.render_type != RenderType::Opaque) def.opacity = 0;
    if (auto it = d.find("textures"); it != d.end()) {
        if (it->is_string()) {
            def.set_all_textures(it->get<std::string>());
        } else if (it->is_object()) {
            // The position in this table is the index into the definition's textures, so its order
            // has to match the order of the faces used everywhere else, including the names in
            // accept_variation().
            static const char* const kFaces[kFaceCount] = {"top", "bottom", "back", "forward", "left", "right"};
            for (auto t = it->begin(); t != it->end(); ++t) {
                if (!t.value().is_string()) {
                    error = where + "texture names must be strings";
                    return false;
                }
                const std::string& key = t.key();
                const std::string name = t.value().get<std::string>();
                if (key == "all") {
                    def.set_all_textures(name);
                } else if (key == "sides") {
                    // Faces 0 and 1 are top and bottom; the sides are those from index 2 on.
                    for (int f = 2; f < kFaceCount; ++f) def.textures[static_cast<size_t>(f)] = name;
                } else {
                    auto f = std::find_if(std::begin(kFaces), std::end(kFaces), [&](const char* k) { return key == k; });
                    if (f == std::end(kFaces)) {
                        error = where + "unknown texture face '" + key + "'";
                        return false;
                    }
                    def.textures[static_cast<size_t>(f - std::begin(kFaces))] = name;
                }
            }
            // Specific faces win over "all" and "sides" whatever their order in the file.
            for (int f = 0; f < kFaceCount; ++f) {
                // JSON members are visited in key order, so with {"left": "a", "sides": "b"} the
                // first pass sets left to "a" and then overwrites it with "b"; this pass puts "a"
                // back. The values need no type test here, since the first pass returned on one
                // that was not a string.
                if (auto s = it->find(kFaces[f]); s != it->end()) def.textures[static_cast<size_t>(f)] = s->get<std::string>();
            }
        } else {
            error = where + "\"textures\" must be a name or an object of names";
            return false;
        }
    }
    std::string byte_error;
    // The chain stops at the first key that fails, so the error text belongs to that key alone.
    if (!read_byte(d, "resistance", 255, def.resistance_points, byte_error) ||
        !read_byte(d, "opacity", 15, def.opacity, byte_error) ||
        !read_byte(d, "light", 15, def.light_emission, byte_error)) {
        error = where + byte_error;
        return false;
    }
    if (auto it = d.find("tintable"); it != d.end()) {
        if (!it->is_boolean()) {
            error = where + "\"tintable\" must be true or false";
            return false;
        }
        def.tintable = it->get<bool>();
    }
    for (const char* key : {"model", "sound"}) {
        if (auto it = d.find(key); it != d.end()) {
            if (!it->is_string()) {
                error = where + "\"" + key + "\" must be a string";
                return false;
            }
            (std::string(key) == "model" ? def.model_template : def.sound) = it->get<std::string>();
        }
    }
    return true;
}

}  // namespace

// A miss both answers null and marks the context failed. A factory must still test the pointer
// before using it, but need not report the unknown name itself.
VoxelDefinition* AssetContext::definition(std::string_view name) {
    VoxelDefinition* d = library_.find_definition(name);
    if (!d) error("unknown voxel definition '" + std::string(name) + "'");
    return d;
}

// The failed mark is never cleared here: one error is enough for load_rule_file() to drop
// everything the factory made, even if the factory carries on and adds assets afterwards. Carrying
// on lets one run report several errors.
void AssetContext::error(std::string_view message) {
    failed_ = true;
    library_.add_error(file_ + ": " + std::string(message));
}

// Assets wait in the context, which owns them, until load_rule_file() has accepted the whole file;
// only then do they move to the library.
void AssetContext::add(std::unique_ptr<ConnectedVoxelAsset> asset) { connected_.push_back(std::move(asset)); }
void AssetContext::add(std::unique_ptr<TextureVariationAsset> asset) { variations_.push_back(std::move(asset)); }

VoxelLibrary::VoxelLibrary() : registry_(std::make_unique<Registry>()) {
    // Layer 0 is the picture of a missing texture.
    add_texture("");
}

VoxelLibrary::~VoxelLibrary() {
    // Definitions built elsewhere may outlive the library: they lose the index it gave them.
    for (VoxelDefinition* d : registry_->registered) d->type_index_ = 0;
}

// Works once; later calls return at once, so assets and definitions added afterwards are neither
// attached nor registered by it. Load the files and add the code-made assets first.
void VoxelLibrary::prepare() {
    if (prepared_) return;
    prepared_ = true;
    // Variations are attached before any definition is registered below, because registering goes
    // through load_textures_of(), which gives layers to the variations it finds attached at that
    // moment.
    for (size_t i = 0; i < variations_.size(); ++i) {
        if (VoxelDefinition* d = variations_[i]->attached_definition()) d->texture_variations.push_back(variations_[i].get());
    }
    // Indexes follow the order of definitions_, so the order in which definitions were loaded or
    // added decides their numbers.
    for (const auto& d : definitions_) register_definition(d.get());
}

// Index 0 means no type: it is the answer for null and for a full table, and the mark of a
// definition not yet registered. Registering twice is harmless, as the second call answers the
// index given by the first.
TypeIndex VoxelLibrary::register_definition(VoxelDefinition* definition) {
    if (!definition) return 0;
    if (definition->type_index_ != 0) return definition->type_index_;
    Registry& r = *registry_;
    if (r.count >= 65535) return 0;
    // The count is raised before use, so the first definition gets 1 and the last possible one
    // 65535; the count is thus also the highest index in use.
    const TypeIndex index = static_cast<TypeIndex>(++r.count);
    r.definitions[index] = definition;
    r.class_of_type[index] = render_class(definition);
    r.registered.push_back(definition);
    definition->type_index_ = index;
    load_textures_of(*definition);
    return index;
}

// Turns texture names into layer indexes. Faces and variations that share a name and normal map
// share one layer, because add_texture() answers the existing one.
void VoxelLibrary::load_textures_of(VoxelDefinition& def) {
    for (int f = 0; f < kFaceCount; ++f) {
        const std::string& name = def.textures[static_cast<size_t>(f)];
        def.texture_index[static_cast<size_t>(f)] = name.empty() ? 0 : add_texture(name);
    }
    for (TextureVariationAsset* tv : def.texture_variations) {
        for (int i = 0; i < tv->variation_count(); ++i)
            tv->set_variation_texture_index(i, add_texture(tv->variation_texture(i), tv->variation_normal_map(i)));
        // Runs after the loop so that the asset already holds the layer index of each of its
        // variations.
        tv->Init();
    }
}

VoxelDefinition* VoxelLibrary::definition(TypeIndex type_index) const {
    // The comparison includes the count itself, since that is the last index handed out: with 3
    // definitions, 3 is valid and 4 answers null.
    return type_index <= registry_->count ? registry_->definitions[type_index] : nullptr;
}

size_t VoxelLibrary::definition_count() const { return registry_->count; }

// A reference to the live list: a later add_texture() may reallocate it, so don't keep pointers to
// single layers across registrations. Layer indexes stay valid.
const std::vector<TextureLayer>& VoxelLibrary::texture_layers() const { return registry_->textures; }

// Answers the layer for a pair of texture and normal map, drawing it on first use. The pixels come
// from the recipes known at that moment and are kept, so recipes must be loaded before the first
// request for their name; one loaded later does not redraw the layer.
int VoxelLibrary::add_texture(std::string_view texture, std::string_view normal_map) {
    Registry& r = *registry_;
    // The line break keeps the two names apart: without it "ab" with "c" and "a" with "bc" would
    // share a key. One texture with two different normal maps takes two layers.
    std::string key = std::string(texture) + '\n' + std::string(normal_map);
    if (auto it = r.texture_by_name.find(key); it != r.texture_by_name.end()) return it->second;
    TextureLayer layer;
    layer.name = texture;
    layer.normal_map = normal_map;
    if (texture.empty()) make_missing_picture(layer.pixels);
    else make_texture(texture, layer.pixels);
    if (normal_map.empty()) {
        make_flat_normal_map(layer.normals);
    } else {
        // A normal map is named like any other texture: its recipe is drawn as a picture, which is
        // then read as heights to derive the normals.
        Picture height;
        make_texture(normal_map, height);
        make_normal_map(height, layer.normals);
    }
    const int index = static_cast<int>(r.textures.size());
    r.textures.push_back(std::move(layer));
    r.texture_by_name.emplace(std::move(key), index);
    return index;
}

// Refuses a variation whose faces overlap those of one already in the library for the same
// definition, so a face has at most one source there. An asset attached to no definition clashes
// with nothing.
bool VoxelLibrary::accept_variation(const TextureVariationAsset& asset, const std::string& file) {
    static const char* const kFaceNames[kFaceCount] = {"top", "bottom", "back", "forward", "left", "right"};
    for (size_t i = 0; i < variations_.size(); ++i) {
        if (!asset.attached_definition() || variations_[i]->attached_definition() != asset.attached_definition()) continue;
        // Bit f stands for face f of the name table: masks 7 (top, bottom, back) and 12 (back,
        // forward) share 4, which is reported as back.
        const uint8_t both = asset.face_mask() & variations_[i]->face_mask();
        if (!both) continue;
        std::string faces;
        for (int f = 0; f < kFaceCount; ++f)
            if (both >> f & 1) faces += std::string(faces.empty() ? "" : ", ") + kFaceNames[f];
        errors_.push_back(file + ": texture variations of '" + asset.attached_definition()->name + "' on the " + faces +
                          (faces.find(',') == std::string::npos ? " face" : " faces") + " are already given by " +
                          variation_files_[i] + "; this file is skipped");
        return false;
    }
    return true;
}

// Types must be added before the rule files that use them are loaded. The look-up takes the first
// match, so adding a type name again does not replace its factory.
void VoxelLibrary::add_asset_type(std::string type, AssetFactory factory) {
    factories_.emplace_back(std::move(type), std::move(factory));
}

// A bad file does not stop the others: each adds its own error, and the answer compares the error
// count with that at the start. This relies on every failing loader adding at least one. The JSON
// files and the rules folder are optional; a missing one is no error.
bool VoxelLibrary::load_folder(const std::string& folder) {
    const size_t errors_before = errors_.size();
    namespace fs = std::filesystem;
    if (!fs::is_directory(folder)) {
        errors_.push_back(folder + ": not a folder");
        return false;
    }
    if (fs::exists(fs::path(folder) / "textures.json")) load_textures((fs::path(folder) / "textures.json").string());
    // Definitions come before the rules, whose factories look them up by name through
    // AssetContext::definition().
    if (fs::exists(fs::path(folder) / "definitions.json")) load_definitions((fs::path(folder) / "definitions.json").string());
    if (fs::exists(fs::path(folder) / "navigation.json"))
        if (std::string e = read_navigation_settings((fs::path(folder) / "navigation.json").string(), navigation_); !e.empty())
            errors_.push_back(std::move(e));
    const fs::path rules = fs::path(folder) / "rules";
    if (fs::is_directory(rules)) {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(rules)) {
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path().string());
        }
        // Directory order is unspecified. Sorting fixes which of two clashing variation files is
        // kept: the one earlier by name.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) load_rule_file(f);
    }
    return errors_.size() == errors_before;
}

bool VoxelLibrary::load_definitions(const std::string& path) {
    json j;
    std::string error;
    if (!read_json(path, j, error)) {
        errors_.push_back(file_name(path) + ": " + error);
        return false;
    }
    if (!j.is_object() || !j.contains("definitions") || !j["definitions"].is_array()) {
        errors_.push_back(file_name(path) + ": expected {\"definitions\": [...]}");
        return false;
    }
    // New definitions gather here and join the library only when the whole file has passed, so an
    // error in the last entry leaves none of the earlier ones behind.
    std::vector<std::unique_ptr<VoxelDefinition>> loaded;
    for (const auto& d : j["definitions"]) {
        auto def = std::make_unique<VoxelDefinition>();
        if (!read_definition(d, *def, error)) {
            errors_.push_back(file_name(path) + ": " + error);
            return false;
        }
        // The library look-up does not see this file's own entries, which are still in the local
        // list, so both places are searched.
        bool duplicate = find_definition(def->name) != nullptr ||
                         std::any_of(loaded.begin(), loaded.end(), [&](const auto& o) { return o->name == def->name; });
        if (duplicate) {
            errors_.push_back(file_name(path) + ": definition '" + def->name + "' is defined twice");
            return false;
        }
        loaded.push_back(std::move(def));
    }
    for (auto& d : loaded) definitions_.push_back(std::move(d));
    return true;
}

bool VoxelLibrary::load_textures(const std::string& path) {
    json j;
    std::string error;
    if (!read_json(path, j, error)) {
        errors_.push_back(file_name(path) + ": " + error);
        return false;
    }
    if (!j.is_object() || !j.contains("textures") || !j["textures"].is_array()) {
        errors_.push_back(file_name(path) + ": expected {\"textures\": [...]}");
        return false;
    }
    // As with definitions, the file is taken whole or not at all. Keys left out keep the recipe's
    // defaults. Repeated names are not refused; make_texture() uses the first recipe of a name.
    std::vector<std::unique_ptr<TextureRecipe>> loaded;
    for (const auto& t : j["textures"]) {
        auto r = std::make_unique<TextureRecipe>();
        if (!t.is_object() || !t.contains("name") || !t["name"].is_string()) {
            errors_.push_back(file_name(path) + ": every texture needs a \"name\"");
            return false;
        }
        r->name = t["name"].get<std::string>();
        const std::string where = file_name(path) + ": texture '" + r->name + "': ";
        if (t.contains("pattern")) {
            if (!t["pattern"].is_string() || !is_known_pattern(t["pattern"].get<std::string>())) {
                errors_.push_back(where + "unknown pattern");
                return false;
            }
            r->pattern = t["pattern"].get<std::string>();
        }
        if ((t.contains("color") && !read_color(t["color"], r->color)) ||
            (t.contains("color2") && !read_color(t["color2"], r->color2))) {
            errors_.push_back(where + "colours are [r, g, b] or [r, g, b, a] with integers 0..255");
            return false;
        }
        if (t.contains("noise")) {
            if (!t["noise"].is_number() || t["noise"].get<double>() < 0 || t["noise"].get<double>() > 1) {
                errors_.push_back(where + "\"noise\" must be a number from 0 to 1");
                return false;
            }
            r->noise = t["noise"].get<float>();
        }
        loaded.push_back(std::move(r));
    }
    for (auto& r : loaded) recipes_.push_back(std::move(r));
    return true;
}

bool VoxelLibrary::load_rule_file(const std::string& path) {
    json j;
    std::string error;
    const std::string name = "rules/" + file_name(path);
    if (!read_json(path, j, error)) {
        errors_.push_back(name + ": " + error);
        return false;
    }
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        errors_.push_back(name + ": expected an object with a \"type\"");
        return false;
    }
    const std::string type = j["type"].get<std::string>();
    auto factory = std::find_if(factories_.begin(), factories_.end(), [&](const auto& f) { return f.first == type; });
    if (factory == factories_.end()) {
        errors_.push_back(name + ": unknown asset type '" + type + "'");
        return false;
    }
    AssetContext context(*this, name);
    // The factory gets the whole object, "type" included, and answers only through the context:
    // assets by add(), trouble by error().
    factory->second(to_node(j), context);
    if (context.failed()) return false;
    // Every variation is tested before anything moves, so one clash drops the whole file, its
    // connected assets too; they go with the context.
    for (const auto& a : context.variations_)
        if (!accept_variation(*a, name)) return false;
    for (auto& a : context.connected_) connected_.push_back(std::move(a));
    for (auto& a : context.variations_) {
        variations_.push_back(std::move(a));
        // Kept in step with variations_, entry for entry: accept_variation() uses the same index
        // in both to name the file that came first.
        variation_files_.push_back(name);
    }
    return true;
}

// Takes ownership and does not check for a repeated name. The pointer stays valid as the list
// grows, since only the owning pointers move. It must not be null, because find_definition() reads
// the name of each entry.
VoxelDefinition* VoxelLibrary::add_definition(std::unique_ptr<VoxelDefinition> definition) {
    definitions_.push_back(std::move(definition));
    return definitions_.back().get();
}

// Searches the definitions the library owns, registered or not; one built elsewhere and only
// registered is not found. With equal names the first added wins.
VoxelDefinition* VoxelLibrary::find_definition(std::string_view name) const {
    for (const auto& d : definitions_)
        if (d->name == name) return d.get();
    return nullptr;
}

void VoxelLibrary::add_asset(std::unique_ptr<ConnectedVoxelAsset> asset) { connected_.push_back(std::move(asset)); }
void VoxelLibrary::add_asset(std::unique_ptr<TextureVariationAsset> asset) {
    // On a clash the asset is destroyed and the only sign is the added error, so a caller must not
    // keep using a raw pointer to it without checking.
    if (!accept_variation(*asset, "an asset added in code")) return;
    variations_.push_back(std::move(asset));
    variation_files_.push_back("an asset added in code");
}

// The pixels are filled either way; false tells that no recipe has the name and the missing
// picture was drawn.
bool VoxelLibrary::make_texture(std::string_view name, std::array<uint8_t, 1024>& pixels) const {
    for (const auto& r : recipes_) {
        if (r->name == name) {
            make_picture(*r, pixels);
            return true;
        }
    }
    make_missing_picture(pixels);
    return false;
}

}  // namespace world
