#pragma once

namespace Quillon {

// Registers every kit component under its full name ("Quillon.Main", ...).
void register_engagement_types();

}  // namespace Quillon
