#!/usr/bin/env bash
# bench.sh [BUILD_DIR]: builds the benchmarks in Release, runs them, and sets
# our load throughput against `wc -l` counting the lines of the same 256 MB file.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-bench}
export KVFD_BENCH_DIR=${KVFD_BENCH_DIR:-${TMPDIR:-/tmp}/kvfd_bench_$(id -u)}
scripts/bootstrap.sh
command -v jq >/dev/null || { echo "bench.sh: jq is needed to read the results" >&2; exit 1; }

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVFD_BENCHMARKS=ON >/dev/null
cmake --build "$dir" --target kvfd_bench -j"$(nproc)"
results="$dir/bench_results.json"
"$dir/bin/kvfd_bench" --benchmark_out="$results" --benchmark_out_format=json

load_name='Load/MB:256/line:40/real_time'
load_rate=$(jq -r --arg n "$load_name" '.benchmarks[] | select(.name == $n) | .bytes_per_second' "$results")
[[ -n "$load_rate" && "$load_rate" != null ]] || { echo "bench.sh: no result for $load_name" >&2; exit 1; }

file="$KVFD_BENCH_DIR/load_256MB_40.txt"
bytes=$(stat -c %s "$file")
runs=5
wc -l "$file" >/dev/null  # the file into the page cache, as for the load
start=$(date +%s%N)
for _ in $(seq "$runs"); do wc -l "$file" >/dev/null; done
elapsed_ns=$(( $(date +%s%N) - start ))

awk -v load="$load_rate" -v bytes="$bytes" -v runs="$runs" -v ns="$elapsed_ns" 'BEGIN {
    x = load / 1e9; y = bytes * runs / ns
    printf "load: %.2f GB/s, wc -l: %.2f GB/s, ratio X/Y %.2f\n", x, y, x / y
}'
