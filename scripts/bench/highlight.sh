#!/usr/bin/env bash
# highlight.sh [BUILD_DIR] [STEPS]: what the viewer's highlighting costs a
# paint, against the control's own repaint, in one run: a full 1920x1080
# screen of the control scrolled a line at a time over the 1 GiB log of
# bench.sh and its file of long lines, for a few patterns, with the default
# rules (ERROR, WARN) tinting their lines; ratio = highlighting / the
# control's repaint. The target is under 1 ms a paint.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-bench}
steps=${2:-300}
files=${KVFD_BENCH_DIR:-${TMPDIR:-/tmp}/kvfd_bench_$(id -u)}

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVFD_BENCHMARKS=ON >/dev/null
cmake --build "$dir" --target kvfd_highlight_bench kvfd_perf KVFDVW -j8 >/dev/null
mkdir -p "$files"
log="$files/log.txt" long="$files/long.txt"
[ "$(stat -c %s "$log" 2>/dev/null || echo 0)" = 1073741824 ] || "$dir/bin/kvfd_perf" gen log "$log" 1073741824
[ "$(stat -c %s "$long" 2>/dev/null || echo 0)" = 268435456 ] || "$dir/bin/kvfd_perf" gen long "$long" 268435456

echo "Highlighting a full screen (1920x1080), a step of one line each, $steps steps:"
for file in "$log" "$long"; do
  for pattern in 'user=[0-9]+ ' 'ERROR|WARN' '(?i)timeout'; do
    read -r ours control paint _ boxes < <("$dir/bin/kvfd_highlight_bench" "$file" "$pattern" "$steps")
    printf '  %-9s %-14s %6.3f ms a paint (%.3f ms painting, %s pieces) vs the control %6.3f ms: ratio %.2f\n' \
      "$(basename "$file")" "'$pattern'" "$ours" "$paint" "$boxes" "$control" \
      "$(awk -v a="$ours" -v b="$control" 'BEGIN{print a / b}')"
  done
done
