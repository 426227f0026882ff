/*
 * Declares the one call that registers the app's component types.
 */
#pragma once

void register_app_types();
