#!/usr/bin/env bash
# load.sh [BUILD_DIR] [ROUNDS]: the control's loads against the read floor
# and `wc -l` on 1, 2, 4 and all cores (taskset), in one run. The floor is
# measured here by kvfd_perf itself: the file read with pread and its line
# feeds counted, on as many threads as the load takes (what any line
# counter must do at the least), in blocks of 64, 256 and 1024 KB; the
# best of them is the floor. Beside it: a reader that maps the file and
# counts it in place (mapping and unmapping timed), and the touch: fresh
# memory of the size of the file's line table touched in a new process on
# the load's threads, what the machine costs for the table's first touch
# whoever writes it, "cold" once the VM has handed its free memory back to
# the host and "hot" when it was freed a moment before (a load finds
# something between the two, after what ran before it). The touches run
# after a core set's loads, so the loads find the machine as before.
# Rounds alternate the rest so the machine's state is shared alike; the
# table gives medians, the floor's share of the load's time (1.00: the
# load costs only the floor), and load / wc -l, with its worst round. Files as in bench.sh: the 1 GiB
# log and 256 MiB of 1-8 byte lines, generated once into KVFD_BENCH_DIR;
# "log 2nd" and "short 2nd" are a second load of that file in the same
# process (a reload in the viewer): the table's pages are the first load's,
# so they show the load without the cost of fresh memory.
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

blocks=(64 256 1024)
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
      for kb in "${blocks[@]}"; do add "floor$kb.$s.$kind" "$(first taskset -c "$s" "$perf" floor "$f" "$kb")"; done
      add "mapped.$s.$kind" "$(first taskset -c "$s" "$perf" mapped "$f")"
      add "load.$s.$kind" "$(first taskset -c "$s" "$perf" load "$f")"
      add "wc.$s.$kind" "$(wall taskset -c "$s" wc -l "$f")"
    done
    # A second load of the same file in the process (a reload in the viewer).
    for kind in log short; do
      add "load.$s.$kind-2nd" "$(first taskset -c "$s" "$perf" reload "$files/$kind.txt")"
      for kb in "${blocks[@]}"; do times[floor$kb.$s.$kind-2nd]=${times[floor$kb.$s.$kind]}; done
      times[mapped.$s.$kind-2nd]=${times[mapped.$s.$kind]}
      times[wc.$s.$kind-2nd]=${times[wc.$s.$kind]}
    done
    for kind in log short; do
      read -r cold hot _ <<<"$(taskset -c "$s" "$perf" touch "$files/$kind.txt")"
      add "cold.$s.$kind" "$cold"
      add "hot.$s.$kind" "$hot"
    done
  done
done

# The worst round's load / wc -l.
worst() {
  paste <(echo "${times[load.$1]}" | tr ' ' '\n' | grep .) <(echo "${times[wc.$1]}" | tr ' ' '\n' | grep .) |
    awk 'BEGIN{w=0} {if ($1 / $2 > w) w = $1 / $2} END{printf "%.2f", w}'
}
# The best block size's median floor of a key, and that size.
best_floor() {
  local best="" kb t
  for kb in "${blocks[@]}"; do
    t=$(m "floor$kb.$1")
    if [ -z "$best" ] || awk -v a="$t" -v b="${best% *}" 'BEGIN{exit !(a < b)}'; then best="$t $kb"; fi
  done
  echo "$best"
}
echo
echo "loads against the read floor (pread + count, the best of ${blocks[*]} KB blocks) and wc -l; medians of $rounds rounds"
echo "(mapped: mmap + count; cold/hot: fresh memory of the table's size touched; 2nd: a second load in the process, on the first load's pages)"
printf '%-6s %-9s %7s %5s %7s %7s %7s %7s %7s %10s %8s %9s\n' cores file floor KB mapped cold hot load "wc -l" \
  "floor/load" "load/wc" "worst/wc"
for s in "${sets[@]}"; do
  for kind in log log-2nd short short-2nd; do
    k="$s.$kind"
    read -r fl kb <<<"$(best_floor "$k")"
    ld=$(m "load.$k"); wc=$(m "wc.$k"); mp=$(m "mapped.$k")
    cold=-; hot=-
    [[ "$kind" != *-2nd ]] && cold=$(printf '%.3f' "$(m "cold.$k")") && hot=$(printf '%.3f' "$(m "hot.$k")")
    printf '%-6s %-9s %7.3f %5s %7.3f %7s %7s %7.3f %7.3f %10s %8s %9s\n' "$(count "$s")" "${kind/-/ }" "$fl" "$kb" "$mp" \
      "$cold" "$hot" "$ld" "$wc" "$(ratio "$fl" "$ld")" "$(ratio "$ld" "$wc")" "$(worst "$k")"
  done
done
# What one core allows a reader of the log, whatever it is: the best floor
# and the mapped reader against wc -l.
one=${sets[0]}
if [ "$(count "$one")" = 1 ]; then
  read -r fl kb <<<"$(best_floor "$one.log")"
  echo "one core, the log: pread floor ($kb KB) $(ratio "$fl" "$(m "wc.$one.log")") x wc -l," \
    "mapped $(ratio "$(m "mapped.$one.log")" "$(m "wc.$one.log")") x, load $(ratio "$(m "load.$one.log")" "$(m "wc.$one.log")") x"
fi
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
