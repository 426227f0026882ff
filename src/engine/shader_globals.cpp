/*
 * Resolves shader globals in two steps: a process-wide table under a mutex turns a name into a
 * small integer, and that integer indexes a vector of values kept per game. The name overloads
 * look up the id and then call the id overloads, so both reach the same slot. Slots appear on
 * first use, for reads as well as writes, and one nobody has written reads as a default Property.
 * The lock covers the name table only, not the values.
 */
#include "platform/engine/shader_globals.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/game_local.h"

namespace engine {

namespace {

// Ints share the float slot: after set_global_int(id, 3), get_global_float(id) gives 3.0.
struct Property {
    float number = 0;
    Vector4 vector;
    std::vector<Vector4> array;
    bool array_sized = false;
};

// Identifiers are the process's: components keep them in class-wide constants, and every game
// of the process must read the same name under the same identifier. Values are each game's.
struct Identifiers {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
};

Identifiers& identifiers() {
    static Identifiers table;
    return table;
}

struct Globals {
    std::vector<Property> properties;   // by id
    Property nowhere;
};

// A later call with a larger id may reallocate the vector, so the reference is used at once and
// not kept.
Property& property(int id) {
    Globals& g = platform::game_local<Globals>();
    // No name has a negative id: such a property holds nothing, whatever was written to it.
    if (id < 0) {
        g.nowhere = Property{};
        return g.nowhere;
    }
    // Id 5 on an empty vector creates slots 0 to 5.
    if (static_cast<size_t>(id) >= g.properties.size()) g.properties.resize(static_cast<size_t>(id) + 1);
    return g.properties[static_cast<size_t>(id)];
}

}  // namespace

int shader_property_id(std::string_view name) {
    Identifiers& table = identifiers();
    std::lock_guard lock(table.mutex);
    // A known name keeps its id; a new one takes the current count, so the first three names get
    // 0, 1 and 2 and the ids stay dense enough to index a vector.
    return table.ids.try_emplace(std::string(name), static_cast<int>(table.ids.size())).first->second;
}

void set_global_float(int id, float value) { property(id).number = value; }
void set_global_float(std::string_view name, float value) { set_global_float(shader_property_id(name), value); }
void set_global_int(int id, int value) { property(id).number = static_cast<float>(value); }
void set_global_int(std::string_view name, int value) { set_global_int(shader_property_id(name), value); }
void set_global_vector(int id, Vector4 value) { property(id).vector = value; }
void set_global_vector(std::string_view name, Vector4 value) { set_global_vector(shader_property_id(name), value); }

void set_global_vector_array(int id, std::span<const Vector4> values) {
    Property& p = property(id);
    // The first write fixes the length. With five elements stored, a write of three replaces the
    // first three and keeps the last two; a write of eight drops its last three.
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
    // Slots and ids survive; array_sized is reset too, so the next array write chooses a new
    // length.
    for (Property& p : platform::game_local<Globals>().properties) p = Property{};
}

}  // namespace engine
