// A shard's partial result: the session records of the players one shard played, with what a
// merge needs to check that the shards belong together and to build the report again (the run's
// options and the contents of its input files). One JSON document a line: a header, then one
// line per player job in job order, and an end line. Numbers are written so that they read back to the same
// double, so a merged report is byte for byte the one a single run writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "simulator/session_record.h"

namespace brickyard::sim {

// Which players a run plays: shard `index` (0 .. count-1) of `count` takes the players whose
// index leaves `index` when divided by `count`, in every configuration; they keep their global
// indices and so their seeds.
struct Shard {
    int index = 0;
    int count = 1;
    bool plays(std::size_t player) const { return static_cast<int>(player % static_cast<std::size_t>(count)) == index; }
};

// "I/N" with 0 <= I < N; throws SimulationInputError naming the text otherwise.
Shard parse_shard(const std::string& text);

// An input file of the run, kept whole: a merge writes it again under its own name.
struct InputFile {
    std::string role;       // "remote_config", "profile", "player"
    std::string name;       // file name without its folder
    std::string content;
};

// What every shard of one run shares; equal headers (but for the shard index) belong together.
struct PartialHeader {
    int format = 1;
    std::string version;            // the brickyard version that wrote it
    Shard shard;
    std::uint64_t seed = 0;
    int players = 0;
    int sessions_per_player = 0;
    double minutes = 0;
    std::vector<std::string> sweeps, limits;
    std::string objective;
    bool minimise = false, allow_faults = false;
    std::string events;             // the --events mode
    std::vector<InputFile> inputs;
    std::vector<std::string> configurations;   // names, in order
    double machine_seconds = 0;     // this shard's own time, from its end line

    // A digest of everything but the shard index and the machine time.
    std::string fingerprint() const;
};

struct PlayerRecords {
    std::size_t configuration = 0, player = 0;
    std::vector<SessionRecord> records;
};

// The header first, then each player job's records in job order, then the end line, which
// marks the file complete (a shard that died while writing leaves none).
void write_partial_header(std::ostream& out, const PartialHeader& header);
void write_partial_records(std::ostream& out, const PlayerRecords& records);
void write_partial_end(std::ostream& out, std::size_t jobs, double machine_seconds);

// Reads a partial written by the functions above; throws std::runtime_error naming `where`, the
// line and what is wrong for anything else.
struct Partial {
    PartialHeader header;
    std::vector<PlayerRecords> jobs;
};
Partial read_partial(std::istream& in, const std::string& where);

}  // namespace brickyard::sim
