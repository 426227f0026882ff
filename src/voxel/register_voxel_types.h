/*
 * Declares the single call that registers the voxel component types.
 */
#pragma once

void register_voxel_types();
