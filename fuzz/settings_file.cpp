// Bytes of a settings file: the store opens (moving a bad file aside or not saving), answers
// reads, and takes a write, whatever the file held.
#include <sys/stat.h>

#include "engine/settings_sqlite.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path dir = fuzz::scratch() / "data";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    fuzz::write(dir / "settings.db", data, size);
    engine::SqliteSettings store(dir, {std::chrono::milliseconds(0)});
    store.get_int("Coins");
    store.get_string("name");
    store.set_int("Coins", 5);
    if (store.not_saved_reason().empty() && store.get_int("Coins") != 5) abort();
    return 0;
}
