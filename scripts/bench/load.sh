#!/usr/bin/env bash
# load.sh [BUILD_DIR] [ROUNDS]: the control's loads against the read floor
# and `wc -l` on 1, 2, 4 and all cores (taskset), in one run. The floor is
# measured here by kvfd_perf itself: the file's 64 KB blocks read with
# pread and their line feeds counted, on as many threads as the load takes
# (what any line counter must do at the least). Rounds alternate the three
# so the machine's state is shared alike; the table gives medians, the
# floor's share of the load's time (1.00: the load costs only the floor)
# and load / wc -l, with its worst round. Files as in bench.sh: the 1 GiB
# log and 256 MiB of 1-8 byte lines, generated once into KVFD_BENCH_DIR;
# "reload" is a second load of the short file in the same process.
# KVFD_BENCH_CORES picks the core sets (below).
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-bench}
rounds=${2:-5}
. scripts/bench/common.sh

bench_build "$dir" kvfd_perf KVFDVW
perf="$dir/bin/kvfd_perf"

bench_file "$dir" log 1073741824 >/dev/null
bench_file "$dir" short 268435456 >/dev/null

last=$(($(nproc) - 1))
sets=()
for s in 0 0-1 0-3 "0-$last"; do
  hi=${s#*-}
  [ "$hi" -le "$last" ] && [[ " ${sets[*]} " != *" $s "* ]] && sets+=("$s")
done
# KVFD_BENCH_CORES="10 10-11 10-14" runs on those sets instead (a shared machine).
[ -n "${KVFD_BENCH_CORES:-}" ] && read -ra sets <<<"$KVFD_BENCH_CORES"
count() { local s=$1; echo $((${s#*-} - ${s%-*} + 1)); }

declare -A times
add() { times[$1]+="$2 "; }
first() { local out; out=$("$@") || { echo "load.sh: $* failed" >&2; exit 1; }; echo "${out%% *}"; }
wall() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN{printf "%.6f", b - a}'
}
for ((r = 1; r <= rounds; r++)); do
  echo "load.sh: round $r of $rounds" >&2
  for s in "${sets[@]}"; do
    for kind in log short; do
      f="$files/$kind.txt"
      add "floor.$s.$kind" "$(first taskset -c "$s" "$perf" floor "$f")"
      add "load.$s.$kind" "$(first taskset -c "$s" "$perf" load "$f")"
      add "wc.$s.$kind" "$(wall taskset -c "$s" wc -l "$f")"
    done
    # A second load of the same file in the process (a reload in the viewer).
    f="$files/short.txt"
    add "load.$s.reload" "$(first taskset -c "$s" "$perf" reload "$f")"
    times[floor.$s.reload]=${times[floor.$s.short]}
    times[wc.$s.reload]=${times[wc.$s.short]}
  done
done

# The worst round's load / wc -l.
worst() {
  paste <(echo "${times[load.$1]}" | tr ' ' '\n' | grep .) <(echo "${times[wc.$1]}" | tr ' ' '\n' | grep .) |
    awk 'BEGIN{w=0} {if ($1 / $2 > w) w = $1 / $2} END{printf "%.2f", w}'
}
echo
echo "loads against the read floor (pread of 64 KB blocks + count) and wc -l; medians of $rounds rounds"
printf '%-6s %-10s %8s %8s %8s %10s %8s %10s\n' cores file floor load "wc -l" "floor/load" "load/wc" "worst/wc"
for s in "${sets[@]}"; do
  for kind in log short reload; do
    k="$s.$kind"
    fl=$(m "floor.$k"); ld=$(m "load.$k"); wc=$(m "wc.$k")
    printf '%-6s %-10s %8.3f %8.3f %8.3f %10s %8s %10s\n' "$(count "$s")" "$kind" "$fl" "$ld" "$wc" \
      "$(ratio "$fl" "$ld")" "$(ratio "$ld" "$wc")" "$(worst "$k")"
  done
done
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
