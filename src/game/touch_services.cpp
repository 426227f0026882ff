/*
 * Creates the sandbox touch kit, loads its button keys, makes it the current kit and polls the
 * keyboard from a frame hook. The returned handle holds both the kit and the hook and undoes the
 * installation.
 */
#include "game/touch_services.h"

#include "sandbox/touch/touch_components.h"
#include "sandbox/touch/touch_kit.h"

namespace brickyard {

namespace {

struct InstalledKit {
    std::shared_ptr<sandbox::TouchKit> kit;
    std::shared_ptr<void> frame_hook;
    ~InstalledKit() {
        // The hook holds a bare pointer to the kit, so it goes first. The slot is cleared only if
        // it still holds this kit, which leaves a later installation alone.
        frame_hook.reset();
        if (platform::InstalledService<touch::Kit>::current() == kit) platform::InstalledService<touch::Kit>::set(nullptr);
    }
};

}  // namespace

std::shared_ptr<void> install_touch_kit(engine::Runtime& runtime, const std::filesystem::path& assets_dir) {
    auto installed = std::make_shared<InstalledKit>();
    installed->kit = std::make_shared<sandbox::TouchKit>();
    installed->kit->load_button_keys(assets_dir / "touch" / "button_keys.json");
    platform::InstalledService<touch::Kit>::set(installed->kit);
    installed->frame_hook = runtime.add_frame_hook([kit = installed->kit.get()] { kit->poll_keyboard(); });
    return installed;
}

void register_touch_types() {
    sandbox::register_touch_kit_types();
}

}  // namespace brickyard
