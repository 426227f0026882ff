// Global shader properties: named values that every material of the frame reads (a light
// manager publishes its point lights here; the world renderer uploads them each frame).
// Called on the main thread.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace engine {

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(Vector4, Vector4) = default;
};

// The identifier of a property name, the same for that name for the whole run; faster than
// the name for properties set every frame.
int shader_property_id(std::string_view name);

// Numbers: an int property is a float property read back truncated, as shaders see it.
void set_global_float(int id, float value);
void set_global_float(std::string_view name, float value);
void set_global_int(int id, int value);
void set_global_int(std::string_view name, int value);
void set_global_vector(int id, Vector4 value);
void set_global_vector(std::string_view name, Vector4 value);
// An array keeps the length of its first publication; later ones fill that many entries
// (shorter ones leave the rest as they were, longer ones are cut).
void set_global_vector_array(int id, std::span<const Vector4> values);
void set_global_vector_array(std::string_view name, std::span<const Vector4> values);

// Unset properties read as 0, a zero vector and an empty array.
float get_global_float(int id);
int get_global_int(int id);
Vector4 get_global_vector(int id);
std::span<const Vector4> get_global_vector_array(int id);

// Forgets every value (not the identifiers), for a fresh run in the same process.
void clear_global_shader_properties();

}  // namespace engine
