// `brickyard simulate`: the ad-policy simulator. Runs N headless sessions of M minutes per
// remote configuration and reports impressions, revenue, pacing, back-to-back full-screen ads,
// rewards and what should never happen; writes a CSV of every ad event, a timeline picture of
// one session and a table of the sweep.
#pragma once

namespace brickyard {

// argv[1] is "simulate". Returns the process exit code (2 for a usage error).
int run_simulate(int argc, char** argv);

}  // namespace brickyard
