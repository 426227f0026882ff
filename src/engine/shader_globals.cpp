#include "platform/engine/shader_globals.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

struct Property {
    float number = 0;
    Vector4 vector;
    std::vector<Vector4> array;
    bool array_sized = false;
};

struct Globals {
    std::unordered_map<std::string, int> ids;
    std::vector<Property> properties;   // by id
};

Globals& globals() {
    static Globals g;
    return g;
}

Property& property(int id) {
    auto& props = globals().properties;
    // No name has a negative id: such a property holds nothing, whatever was written to it.
    if (id < 0) {
        static Property nowhere;
        nowhere = Property{};
        return nowhere;
    }
    if (static_cast<size_t>(id) >= props.size()) props.resize(static_cast<size_t>(id) + 1);
    return props[static_cast<size_t>(id)];
}

}  // namespace

int shader_property_id(std::string_view name) {
    Globals& g = globals();
    auto [it, added] = g.ids.try_emplace(std::string(name), static_cast<int>(g.ids.size()));
    if (added) g.properties.resize(g.ids.size());
    return it->second;
}

void set_global_float(int id, float value) { property(id).number = value; }
void set_global_float(std::string_view name, float value) { set_global_float(shader_property_id(name), value); }
void set_global_int(int id, int value) { property(id).number = static_cast<float>(value); }
void set_global_int(std::string_view name, int value) { set_global_int(shader_property_id(name), value); }
void set_global_vector(int id, Vector4 value) { property(id).vector = value; }
void set_global_vector(std::string_view name, Vector4 value) { set_global_vector(shader_property_id(name), value); }

void set_global_vector_array(int id, std::span<const Vector4> values) {
    Property& p = property(id);
    if (!p.array_sized) {
        p.array.assign(values.begin(), values.end());
        p.array_sized = true;
        return;
    }
    std::copy_n(values.begin(), std::min(values.size(), p.array.size()), p.array.begin());
}

void set_global_vector_array(std::string_view name, std::span<const Vector4> values) {
    set_global_vector_array(shader_property_id(name), values);
}

float get_global_float(int id) { return property(id).number; }
int get_global_int(int id) { return static_cast<int>(property(id).number); }
Vector4 get_global_vector(int id) { return property(id).vector; }
std::span<const Vector4> get_global_vector_array(int id) { return property(id).array; }

void clear_global_shader_properties() {
    for (Property& p : globals().properties) p = Property{};
}

}  // namespace engine
