// The touch kit's button keys file: its buttons, or warnings and the built-in mapping, never a
// crash.
#include "sandbox/touch/touch_kit.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = fuzz::scratch() / "button_keys.json";
    fuzz::write(file, data, size);
    sandbox::TouchKit kit;
    kit.load_button_keys(file);
    return 0;
}
