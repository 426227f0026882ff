// Registers every ad component under its class name, for scenes, buttons and scripts.
#pragma once

void register_ads_types();
