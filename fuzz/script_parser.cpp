// Headless script lines: split into words, or a ScriptFailure naming the problem.
#include "engine/headless/script_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        try {
            engine::split_script_line(text.substr(start, end - start));
        } catch (const engine::ScriptFailure&) {
        }
        start = end + 1;
    }
    return 0;
}
