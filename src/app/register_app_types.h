#pragma once

void register_app_types();
// Class-wide instances of the app's components back to their first-use values (a new run).
void reset_app_static_state();
