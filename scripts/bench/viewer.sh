#!/usr/bin/env bash
# viewer.sh [BUILD_DIR] [ROUNDS]: the viewer's start-up against less in a
# terminal, side by side in one run. For a tiny file and the 1 GiB log of
# bench.sh, with each renderer: the time from the start of `kvfd view` to its
# first frame (the stderr line KVFD_VIEW_FIRST_FRAME asks for, stamped with
# the wall clock) and its resident memory at rest (half a second later), under
# a private Xvfb; against the time from the start of less in a tmux window to
# the file's first line on the pane, and less's memory. Also whether the
# viewer mapped any GL library (libGL, Mesa's DRI drivers, LLVM).
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-bench}
rounds=${2:-5}
. scripts/bench/common.sh
renderers=(surface software accelerated)

scripts/bootstrap.sh  # Xvfb
if ! command -v tmux >/dev/null || ! command -v less >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends tmux less
fi
bench_build "$dir" kvfd KVFDVW kvfd_perf
kvfd="$dir/bin/kvfd"

log=$(bench_file "$dir" log 1073741824)
tiny="$files/tiny.txt"
printf 'viewer bench: a tiny file\nof two lines\n' >"$tiny"
table_mb=$(awk -v n="$(wc -l <"$log")" 'BEGIN{printf "%.1f", 4 * n / 1048576}')

work=$(mktemp -d)
xvfb_pid="" tmux_socket="kvfd-bench-viewer-$$"
finish() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
# A display number the server picks itself, written once it accepts clients.
bench_xvfb "$work"
tmux -L "$tmux_socket" new-session -d -x 120 -y 40 -s bench

declare -A times rss gl
elapsed_ms() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.1f", (b - a) * 1000}'; }
rss_mb() { awk '/^VmRSS:/{printf "%.1f", $2 / 1024}' "/proc/$1/status"; }

# One viewer: the time to its first frame, its memory at rest, GL or not.
viewer() {
  local key=$1 file=$2 renderer=$3 err="$work/viewer.err"
  : >"$err"
  local start=$EPOCHREALTIME
  DISPLAY=$display WAYLAND_DISPLAY= KVFD_VIEW_FIRST_FRAME=1 "$kvfd" view "$file" --renderer "$renderer" 2>"$err" &
  local pid=$!
  until grep -q '^kvfd: first frame at ' "$err"; do
    kill -0 "$pid" 2>/dev/null || { echo "viewer.sh: kvfd view ended early: $(cat "$err")" >&2; exit 1; }
    sleep 0.005
  done
  times[$key]+="$(elapsed_ms "$start" "$(sed -n 's/^kvfd: first frame at //p' "$err")") "
  sleep 0.5
  rss[$key]+="$(rss_mb "$pid") "
  gl[$key]=$(grep -c -E 'libGL|_dri\.so|libLLVM' "/proc/$pid/maps" || true)
  kill -TERM "$pid"
  wait "$pid" || true
}

# less in a new tmux window: the time until the pane shows the file's first line.
pager() {
  local key=$1 file=$2 first
  first=$(head -c 24 "$file" | head -1)
  local start=$EPOCHREALTIME
  tmux -L "$tmux_socket" new-window -d -t bench: -n pager "exec less -- '$file'"
  until tmux -L "$tmux_socket" capture-pane -p -t bench:pager 2>/dev/null | grep -qF -- "$first"; do
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN{exit !(b - a > 10)}' && { echo "viewer.sh: less showed nothing" >&2; exit 1; }
  done
  times[$key]+="$(elapsed_ms "$start" "$EPOCHREALTIME") "
  sleep 0.5
  rss[$key]+="$(rss_mb "$(tmux -L "$tmux_socket" display-message -p -t bench:pager '#{pane_pid}')") "
  tmux -L "$tmux_socket" kill-window -t bench:pager
}

r() { echo "${rss[$1]}" | median; }

for ((round = 1; round <= rounds; round++)); do
  echo "viewer.sh: round $round of $rounds" >&2
  for name in tiny log; do
    file=$tiny
    [ "$name" = log ] && file=$log
    for renderer in "${renderers[@]}"; do viewer "$name.$renderer" "$file" "$renderer"; done
    pager "$name.less" "$file"
  done
done

echo
echo "viewer start-up, medians of $rounds rounds (under Xvfb; less in tmux); ratio = kvfd / less"
echo "  first frame: from the start of the process to the frame shown when it first waits for the user"
printf '%-28s %9s %9s %6s %8s %8s %9s %6s\n' "work" "kvfd ms" "less ms" "ratio" "kvfd MB" "less MB" "- table" "GL"
for name in tiny log; do
  for renderer in "${renderers[@]}"; do
    key="$name.$renderer" c=$(m "$name.$renderer") l=$(m "$name.less")
    mb=$(r "$key") rest=$mb
    [ "$name" = log ] && rest=$(awk -v a="$mb" -v t="$table_mb" 'BEGIN{printf "%.1f", a - t}')
    printf '%-28s %9.1f %9.1f %6s %8.1f %8.1f %9.1f %6s\n' "$name --renderer $renderer" "$c" "$l" \
      "$(awk -v a="$c" -v b="$l" 'BEGIN{printf "%.2f", a / b}')" "$mb" "$(r "$name.less")" "$rest" \
      "$([ "${gl[$key]}" -gt 0 ] && echo yes || echo no)"
  done
done
echo "  (- table: kvfd's memory less the log's line table, 4 bytes a line, $table_mb MB; GL: a GL library mapped)"
