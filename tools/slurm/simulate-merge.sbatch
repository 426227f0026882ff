#!/usr/bin/env bash
# The job after the array: merges every shard's partial result in PARTS into the report in OUT.
#   sbatch --dependency=afterok:ARRAY_JOB simulate-merge.sbatch BRICKYARD PARTS OUT
#SBATCH --job-name=brickyard-merge
#SBATCH --output=brickyard-merge-%j.log
set -euo pipefail
exec "$1" simulate-merge "$2" --out "$3"
