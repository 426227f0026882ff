// Starts the app's Android-side not-responding supervisor when first started, and offers a
// test button that makes the main thread stall. Its object survives scene changes.
#pragma once

#include "platform/engine/engine.h"

class PreemptANRs : public engine::Component {
public:
    // Button target: starts the supervisor again and asks it to stall the main thread.
    void OnTestButtonClicked();

    static void bind(engine::TypeBinder<PreemptANRs>& b);

protected:
    void start() override;
};
