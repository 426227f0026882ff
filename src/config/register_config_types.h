/*
 * Declares the one function that registers the configuration components' types.
 */
#pragma once

void register_config_types();
