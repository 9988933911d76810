#!/usr/bin/env bash
# find_next.sh [BUILD_DIR] [ROUNDS]: Find Next through hits further apart
# than the first stretch that the control's thread searches alone (4 MB),
# so that each step asks the search pool for help: hits 5 MB and 32 MB
# apart in 256 MiB, on 1 core, 2 cores and all of them (taskset), against
# the scan of one step's distance at one core's speed: the same steps on
# one core, where no worker helps and each step is the control's thread
# scanning the distance (in the same state of the CPU's caches, which a
# first search after the load is not). "extra" is what a step costs beyond
# that scan. Medians of ROUNDS rounds; the files are written into
# KVFD_BENCH_DIR once. KVFD_BENCH_CPUS="12 12,13 10-14" moves the runs off
# busy cores (the first core of its first set runs the one-core steps).
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-bench}
rounds=${2:-5}
. scripts/bench/common.sh

bench_perf "$dir"
size=268435456
needle=needle_zqxj
read -r -a cpusets <<<"${KVFD_BENCH_CPUS:-0 0,1 0-$(($(nproc) - 1))}"

# A log of `distance` bytes and the needle's line: one step's bytes; the
# file is that block repeated.
spacings=(5000000 32000000)
for distance in "${spacings[@]}"; do
  block="$files/apart$distance.block" file="$files/apart$distance.txt"
  if [ ! -s "$block" ]; then
    "$perf" gen log "$block" "$distance"
    echo "$needle" >>"$block"
  fi
  if [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" != "$size" ]; then
    echo "find_next.sh: writing $file" >&2
    while cat "$block"; do :; done 2>/dev/null | head -c "$size" >"$file" || true
  fi
  cat "$file" >/dev/null
done

declare -A times
add() { times[$1]+="$2 "; }
first() { local out; out=$("$@") || { echo "find_next.sh: $* failed" >&2; exit 1; }; echo "${out%% *}"; }
for ((r = 1; r <= rounds; r++)); do
  echo "find_next.sh: round $r of $rounds" >&2
  for distance in "${spacings[@]}"; do
    file="$files/apart$distance.txt"
    steps=$(($(grep -c "$needle" "$file") - 1))
    add "scan.$distance" "$(first taskset -c "${cpusets[0]%%[,-]*}" "$perf" steps "$file" "$needle" "$steps")"
    for s in "${!cpusets[@]}"; do
      add "step.$distance.$s" "$(first taskset -c "${cpusets[$s]}" "$perf" steps "$file" "$needle" "$steps")"
    done
  done
done

us() { awk -v v="$1" 'BEGIN{printf "%.1f", v * 1e6}'; }
echo
echo "Find Next through hits further apart than the control's thread searches alone, us a step;"
echo "scan: the same steps on one core (the control's thread alone); medians of $rounds rounds"
printf '%-9s %-9s %10s %10s %8s\n' apart cores step scan extra
for distance in "${spacings[@]}"; do
  scan=$(m "scan.$distance")
  for s in "${!cpusets[@]}"; do
    n=$(taskset -c "${cpusets[$s]}" nproc)
    t=$(m "step.$distance.$s")
    printf '%-9s %-9s %10s %10s %8s\n' "$((distance / 1000000)) MB" "$n" "$(us "$t")" "$(us "$scan")" \
      "$(awk -v a="$t" -v b="$scan" 'BEGIN{printf "%+.1f", (a - b) * 1e6}')"
  done
done
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
