#!/usr/bin/env bash
# highlight.sh [BUILD_DIR] [STEPS]: what the viewer's highlighting costs a
# paint, against the control's own repaint, in one run: a full 1920x1080
# screen of the control scrolled a line at a time over the 1 GiB log of
# bench.sh and its file of long lines, for a few patterns, with the default
# rules (ERROR, WARN) tinting their lines; ratio = highlighting / the
# control's repaint. Then a very dense file (lines of 230 columns with ten
# matches each, about 620 pieces on screen), and the same with most of its
# lines tinted (WARN), crisp and smooth. The target is under 1 ms a paint.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-bench}
steps=${2:-300}
. scripts/bench/common.sh

bench_build "$dir" kvfd_highlight_bench kvfd_perf KVFDVW
log=$(bench_file "$dir" log 1073741824)
long=$(bench_file "$dir" long 268435456)

dense="$files/dense_warn.txt" sparse_tint="$files/dense.txt"
if [ ! -s "$dense" ]; then
  awk 'BEGIN { srand(7); for (n = 1; n <= 20000; n++) {
      s = sprintf("2026-12-23T18:%02d:%02d.%03dZ %s worker-%02d", n % 60, n % 60, n % 1000, n % 5 ? "WARN " : "INFO ", n % 16)
      while (length(s) < 230) s = s sprintf(" item=%d took %dms", int(rand() * 100000), int(rand() * 900))
      print s } }' > "$dense"
fi
[ -s "$sparse_tint" ] || sed 's/ WARN / INFO /' "$dense" > "$sparse_tint"

row() {  # FILE PATTERN [smooth]
  read -r ours control paint _ boxes < <(KVFD_BENCH_SMOOTH=${3:-0} "$dir/bin/kvfd_highlight_bench" "$1" "$2" "$steps")
  printf '  %-14s %-14s %-6s %6.3f ms a paint (%.3f ms painting, %s pieces) vs the control %6.3f ms: ratio %.2f\n' \
    "$(basename "$1")" "'$2'" "$([ "${3:-0}" = 1 ] && echo smooth || echo crisp)" "$ours" "$paint" "$boxes" \
    "$control" "$(awk -v a="$ours" -v b="$control" 'BEGIN{print a / b}')"
}

echo "Highlighting a full screen (1920x1080), a step of one line each, $steps steps:"
for file in "$log" "$long"; do
  for pattern in 'user=[0-9]+ ' 'ERROR|WARN' '(?i)timeout'; do row "$file" "$pattern"; done
done
for file in "$sparse_tint" "$dense"; do
  for smooth in 0 1; do
    for pattern in 'item=[0-9]+' 'took'; do row "$file" "$pattern" "$smooth"; done
  done
done
