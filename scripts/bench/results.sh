#!/usr/bin/env bash
# results.sh [BUILD_DIR] [ROUNDS]: the viewer's results view (filter) on the
# 1 GiB log of bench.sh, page cache warm, against rg -c in one run, on every
# core and on two (taskset). `kvfd view LOG --filter P --transcript T` runs
# under a private Xvfb; its transcript says, once the results are complete,
# the milliseconds from the start of the filter to its first rows shown
# (results.first_ms) and to all of them shown (results.ms). Medians over the
# rounds; ratio = ours / rg (below 1: ours is faster). KVFD_BENCH_CPUS and
# KVFD_BENCH_CPUS2 (taskset lists) pin the "all" and the two-core runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-bench}
rounds=${2:-5}
. scripts/bench/common.sh

scripts/bootstrap.sh  # Xvfb
command -v rg >/dev/null || { echo "results.sh: needs rg (apt-get install ripgrep)" >&2; exit 1; }
bench_build "$dir" kvfd KVFDVW kvfd_perf
kvfd="$dir/bin/kvfd"
log=$(bench_file "$dir" log 1073741824)

work=$(mktemp -d)
xvfb_pid=""
finish() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
bench_xvfb "$work"

# name; our flags; rg flags; pattern (the log's lines: time, level, worker-NN, words, id=NNNNNN)
cases=("literal timeout;--literal;-F;timeout"
       "regex ERROR|WARN;;;ERROR|WARN"
       "regex id=[0-9]+7\$;;;id=[0-9]+7\$"
       "regex worker-1[0-9]+ user;;;worker-1[0-9]+ user"
       "ignore case TIMEOUT;--ignore-case;-i;TIMEOUT")
declare -A times first rows
stamp() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN{printf "%.6f", b - a}'; }
pinned() {
  run=()
  if [ "$1" = 2 ]; then run=(taskset -c "${KVFD_BENCH_CPUS2:-0,1}")
  elif [ -n "${KVFD_BENCH_CPUS:-}" ]; then run=(taskset -c "$KVFD_BENCH_CPUS"); fi
}
value() { sed -n "s/^$1 = //p" "$2" | tail -1; }

# One viewer: its filter's times from the transcript, then it is ended.
viewer() {
  local transcript="$work/transcript" cpus=$1 pattern=$2
  shift 2
  : >"$transcript"
  local run=()
  pinned "$cpus"
  DISPLAY=$display WAYLAND_DISPLAY= "${run[@]}" "$kvfd" view "$log" --filter "$pattern" "$@" \
    --transcript "$transcript" 2>/dev/null &
  local pid=$!
  until grep -q '^results.ms = ' "$transcript" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "results.sh: the viewer ended early" >&2; exit 1; }
    sleep 0.01
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  local count
  count=$(grep -o '): [0-9]* lines*' "$transcript" | tail -1 | tr -dc 0-9)
  echo "$(value results.ms "$transcript") $(value results.first_ms "$transcript") $count"
}

for ((r = 1; r <= rounds; r++)); do
  echo "results.sh: round $r of $rounds" >&2
  for c in "${!cases[@]}"; do
    IFS=';' read -r name ours theirs pattern <<<"${cases[$c]}"
    for cpus in all 2; do
      # shellcheck disable=SC2086
      read -r ms first_ms count < <(viewer "$cpus" "$pattern" $ours)
      rows[$c]=$count
      times[ours.$c.$cpus]+="$(awk -v v="$ms" 'BEGIN{print v / 1000}') "
      first[$c.$cpus]+="$first_ms "
      pinned "$cpus"
      start=$EPOCHREALTIME
      # shellcheck disable=SC2086
      rows[rg.$c]=$("${run[@]}" rg -c $theirs -- "$pattern" "$log" || true)
      times[rg.$c.$cpus]+="$(stamp "$start") "
    done
  done
done

echo
echo "the results view filled from the 1 GiB log (kvfd view --filter), medians of $rounds rounds;"
echo "ratio = ours / rg -c; first = ms from the filter's start to its first rows shown"
printf '%-28s %10s %8s %8s %6s %6s %8s %8s %6s %6s\n' "pattern" "lines" "ours" "rg" "ratio" "first" "ours@2" "rg@2" \
  "ratio" "first"
for c in "${!cases[@]}"; do
  IFS=';' read -r name _ _ _ <<<"${cases[$c]}"
  [ "${rows[$c]}" = "${rows[rg.$c]}" ] || echo "results.sh: $name: ours ${rows[$c]} lines, rg ${rows[rg.$c]}" >&2
  a=$(m "ours.$c.all"); b=$(m "rg.$c.all"); a2=$(m "ours.$c.2"); b2=$(m "rg.$c.2")
  printf '%-28s %10s %8.3f %8.3f %6s %6s %8.3f %8.3f %6s %6s\n' "$name" "${rows[rg.$c]}" "$a" "$b" \
    "$(ratio "$a" "$b")" "$(echo "${first[$c.all]}" | median)" "$a2" "$b2" "$(ratio "$a2" "$b2")" \
    "$(echo "${first[$c.2]}" | median)"
done
