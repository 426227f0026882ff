// Kill points against the world's chunk store while another program locks its file for 2.5 s
// every few seconds (see world_killtest.cpp).
#pragma once

#include <filesystem>

namespace killtest {

// Runs `points` kill points in `dir`; prints kill points, acknowledged edits, lost edits and
// locks held; answers the process's exit code (1 when an acknowledged edit was lost).
int run_world(long points, const std::filesystem::path& dir, unsigned seed);

}  // namespace killtest
