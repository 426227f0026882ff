// Tells the player when progress is not being saved (a full disk, a read-only or locked store):
// the reason the settings store or the live world's chunk store gives is shown on `statusText`,
// whose object is hidden again as soon as every change is durable.
#pragma once

#include <string>

#include "platform/engine/engine.h"

class SaveStatus : public engine::Component {
public:
    engine::Ref<engine::Text> statusText;
    static void bind(engine::TypeBinder<SaveStatus>& b);

protected:
    void start() override;
    void update() override;

private:
    void show(const std::string& reason);
    std::string shown_;
};
