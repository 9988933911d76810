#!/usr/bin/env bash
# logscan.sh [BUILD_DIR] [ROUNDS]: the log tools' filter (the matching lines
# counted and written to a results spool) against rg -c on the 1 GiB log of
# bench.sh, page cache warm, on every core and on two (taskset), in one run;
# then the cost of the match positions of a screen of long lines and a
# backward search over near misses. Medians over the rounds; ratio =
# ours / rg (below 1: ours is faster). KVFD_BENCH_TWO_CPUS names the two
# cores (default 0,1).
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-bench}
rounds=${2:-5}
. scripts/bench/common.sh

bench_build "$dir" kvfd_logscan_bench kvfd_perf
bench="$dir/bin/kvfd_logscan_bench"
log=$(bench_file "$dir" log 1073741824)
long=$(bench_file "$dir" long 268435456)
near="$files/aaa100m.txt"
if [ "$(stat -c %s "$near" 2>/dev/null || echo 0)" != 104857600 ]; then
  head -c 104857600 < <(yes "$(printf "a%.0s" $(seq 200))") >"$near"
fi
cat "$near" >/dev/null

# name; our flags; rg flags; pattern (the log's lines: time, level, worker-NN, words, id=NNNNNN)
cases=("literal timeout;-F;-F;timeout"
       "literal connection reset;-F;-F;connection reset"
       "regex ERROR|WARN;;;ERROR|WARN"
       "regex worker-1[0-9]+ user;;;worker-1[0-9]+ user"
       "regex id=[0-9]+7\$;;;id=[0-9]+7\$"
       "ignore case TIMEOUT;-i;-i;TIMEOUT")
declare -A times rows
sink="$files/logscan.out"
stamp() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN{printf "%.6f", b - a}'; }
for ((r = 1; r <= rounds; r++)); do
  echo "logscan.sh: round $r of $rounds" >&2
  for c in "${!cases[@]}"; do
    IFS=';' read -r name ours theirs pattern <<<"${cases[$c]}"
    for cpus in all 2; do
      run=()
      [ "$cpus" = 2 ] && run=(taskset -c "${KVFD_BENCH_TWO_CPUS:-0,1}")
      # shellcheck disable=SC2086
      out=$("${run[@]}" "$bench" filter "$log" "$pattern" $ours)
      times[ours.$c.$cpus]+="${out%% *} "
      rows[$c]=$(echo "$out" | cut -d' ' -f2)
      times[first.$c.$cpus]+="$(echo "$out" | cut -d' ' -f4) "
      # shellcheck disable=SC2086
      out=$("${run[@]}" "$bench" count "$log" "$pattern" $ours)
      times[count.$c.$cpus]+="${out%% *} "
      start=$EPOCHREALTIME
      # shellcheck disable=SC2086
      "${run[@]}" rg -c $theirs -- "$pattern" "$log" >"$sink" || true
      times[rg.$c.$cpus]+="$(stamp "$start") "
      rows[rg.$c]=$(cat "$sink")
    done
  done
  times[ranges]+="$("$bench" ranges "$long" "value|queue" | cut -d' ' -f1) "
  times[rangesi]+="$("$bench" ranges "$long" "TIMEOUT" -i | cut -d' ' -f1) "
  times[back]+="$("$bench" backward "$near" "$(printf 'a%.0s' $(seq 79))b" -F | cut -d' ' -f1) "
done

echo
echo "filter of the 1 GiB log (count + spool), medians of $rounds rounds; ratio = ours / rg -c"
echo "(count: the same scan without the spool; @2: on two cores)"
printf '%-34s %10s %8s %8s %8s %6s %8s %8s %8s %6s\n' "pattern" "lines" "count" "ours" "rg" "ratio" \
  "count@2" "ours@2" "rg@2" "ratio"
for c in "${!cases[@]}"; do
  IFS=';' read -r name _ _ pattern <<<"${cases[$c]}"
  [ "${rows[$c]}" = "${rows[rg.$c]}" ] || echo "logscan.sh: $name: ours ${rows[$c]} lines, rg ${rows[rg.$c]}" >&2
  a=$(m "ours.$c.all"); b=$(m "rg.$c.all"); a2=$(m "ours.$c.2"); b2=$(m "rg.$c.2")
  printf '%-34s %10s %8.3f %8.3f %8.3f %6s %8.3f %8.3f %8.3f %6s\n' "$name" "${rows[$c]}" "$(m "count.$c.all")" \
    "$a" "$b" "$(ratio "$a" "$b")" "$(m "count.$c.2")" "$a2" "$b2" "$(ratio "$a2" "$b2")"
done
firsts=""
for c in "${!cases[@]}"; do firsts+="$(m "first.$c.all") $(m "first.$c.2") "; done
printf 'first result row handed over after %.1f-%.1f ms (all patterns, all cores and two)\n' \
  "$(echo "$firsts" | tr ' ' '\n' | grep . | sort -g | head -1 | awk '{print $1 * 1e3}')" \
  "$(echo "$firsts" | tr ' ' '\n' | grep . | sort -g | tail -1 | awk '{print $1 * 1e3}')"
printf 'match positions of a screen of 60 long rows (4000 bytes each): %.0f us for value|queue, %.0f us for -i TIMEOUT\n' \
  "$(awk -v v="$(m ranges)" 'BEGIN{print v * 1e6}')" "$(awk -v v="$(m rangesi)" 'BEGIN{print v * 1e6}')"
printf 'backward search of a…ab (80 bytes) over 100 MB of a lines: %.3f s\n' "$(m back)"
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
