// Today's session result as a session record: the ad events become raw events and the summary
// figures named measures. Stands in until the session side fills SessionRecord itself.
#pragma once

#include <string>
#include <vector>

#include "main/ad_simulator.h"
#include "main/sim/session_record.h"

namespace brickyard {

// `configuration`, `player`, `session` and `start_day` are copied into the record.
sim::SessionRecord record_from_result(const SessionResult& result, std::size_t configuration, std::size_t player,
                                      std::size_t session, double start_day);

// Every measure name record_from_result can give (limits and the objective are checked against
// these before any session runs).
std::vector<std::string> session_measure_names();

}  // namespace brickyard
