#pragma once

namespace Quillon {

// Registers every kit component under its full name ("Quillon.Main", ...).
void register_engagement_types();
// Class-wide fields back to their first-use values, for a fresh run in the same process.
void reset_class_wide_state();

}  // namespace Quillon
