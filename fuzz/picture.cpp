// Picture file bytes (PNG and the other formats stb_image reads): pixels within the bounds, or a
// reason, never a crash or a decode of a picture larger than the bound.
#include <string_view>

#include "render/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    render::decode_picture(std::string_view(reinterpret_cast<const char*>(data), size), why);
    return 0;
}
