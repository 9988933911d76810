#!/usr/bin/env bash
# sparse.sh [BUILD_DIR] [ROUNDS]: the filter (results spool) over a sparse
# file of 1 TiB that holds 100 MB of log lines in 100 runs 10 GiB apart (a
# line cut at each run's edge runs through the hole), stepping over its
# holes, against the same filter and rg -c over those 100 MB alone, page
# cache warm. Prints times and the bytes each filter read; medians over the
# rounds. The sparse file is written under TMPDIR and removed at the end.
# KVFD_BENCH_CPUS (a taskset list) pins every run.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-bench}
rounds=${2:-5}
. scripts/bench/common.sh

command -v rg >/dev/null || { echo "sparse.sh: needs rg (apt-get install ripgrep)" >&2; exit 1; }
bench_build "$dir" kvfd_logscan_bench kvfd_perf
bench="$dir/bin/kvfd_logscan_bench"
work=$(mktemp -d "${TMPDIR:-/tmp}/kvfd_sparse.XXXXXX")
trap 'rm -rf "$work"' EXIT
dense="$work/lines.txt"
sparse="$work/sparse.txt"
"$dir/bin/kvfd_perf" gen log "$dense" 100000000
split -b 1000000 -d -a 3 "$dense" "$work/run."
k=0
for run in "$work"/run.*; do
  dd if="$run" of="$sparse" bs=1M seek=$((k * 10240)) conv=notrunc status=none
  rm "$run"
  k=$((k + 1))
done
truncate -s 1T "$sparse"
cat "$dense" >/dev/null
echo "sparse.sh: $(stat -c %s "$sparse") bytes, $(du -k "$sparse" | cut -f1) KiB on disk" >&2

run=()
[ -z "${KVFD_BENCH_CPUS:-}" ] || run=(taskset -c "$KVFD_BENCH_CPUS")
cases=("literal timeout;-F;-F;timeout"
       "regex ERROR|WARN;;;ERROR|WARN"
       "regex [^a-z] (NUL lines match);;;[^a-z]")
declare -A times rows bytes
stamp() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN{printf "%.6f", b - a}'; }
for ((r = 1; r <= rounds; r++)); do
  echo "sparse.sh: round $r of $rounds" >&2
  for c in "${!cases[@]}"; do
    IFS=';' read -r name ours theirs pattern <<<"${cases[$c]}"
    for file in sparse dense; do
      # shellcheck disable=SC2086
      read -r secs count _ _ read_bytes _ < <(KVFD_LOGSCAN_HOLES=1 "${run[@]}" "$bench" filter "${!file}" "$pattern" $ours)
      times[$file.$c]+="$secs "
      rows[$file.$c]=$count
      bytes[$file.$c]=$read_bytes
    done
    start=$EPOCHREALTIME
    # shellcheck disable=SC2086
    rows[rg.$c]=$("${run[@]}" rg -c $theirs -- "$pattern" "$dense" || true)
    times[rg.$c]+="$(stamp "$start") "
  done
done

echo
echo "filter over 1 TiB sparse (100 MB of lines) against the 100 MB alone, medians of $rounds rounds"
printf '%-30s %9s %9s %9s %9s %7s %12s %12s\n' "pattern" "lines" "sparse s" "dense s" "rg dense" "ratio" \
  "sparse read" "dense read"
for c in "${!cases[@]}"; do
  IFS=';' read -r name _ _ _ <<<"${cases[$c]}"
  a=$(m "sparse.$c"); b=$(m "dense.$c"); g=$(m "rg.$c")
  printf '%-30s %9s %9.3f %9.3f %9.3f %7s %12s %12s\n' "$name" "${rows[sparse.$c]}/${rows[dense.$c]}/${rows[rg.$c]}" \
    "$a" "$b" "$g" "$(ratio "$a" "$b")" "${bytes[sparse.$c]}" "${bytes[dense.$c]}"
done
echo "(lines: sparse/dense/rg; ratio = sparse / dense; a line cut at a run's edge is one line through the hole)"
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
