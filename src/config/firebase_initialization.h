// Makes sure the analytics service can run and switches its collection on.
#pragma once

#include "platform/engine/engine.h"

class firebaseInitialization : public engine::Component {
public:
    static void bind(engine::TypeBinder<firebaseInitialization>& b);

protected:
    // Asks the analytics service to check its dependencies; the outcome is logged on the main
    // thread when the check completes.
    void start() override;
};
