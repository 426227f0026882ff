#!/usr/bin/env bash
# One task of the simulator's array job: plays the shard of the players that its place in the
# array names (brickyard reads SLURM_ARRAY_TASK_ID, _MIN and _COUNT) and writes its partial
# result into PARTS. Submitted by tools/slurm/submit.
#   sbatch --array=0-(N-1) simulate-shard.sbatch BRICKYARD PARTS [simulate options...]
#SBATCH --job-name=brickyard-shard
#SBATCH --output=brickyard-shard-%A_%a.log
set -euo pipefail
brickyard=$1
parts=$2
shift 2
exec "$brickyard" simulate --out "$parts" "$@"
