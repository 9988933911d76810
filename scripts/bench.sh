#!/usr/bin/env bash
# bench.sh [BUILD_DIR] [ROUNDS]: loads and searches of the control against
# the command-line tools on the same page-cached files, side by side in one
# run. Each round runs every command once, in turn, so that the machine's
# state is shared alike; the table gives medians over the rounds, the
# ratios control/tool (below 1: the control is faster) and the control's
# peak memory. The files (1 GiB log of ~100-byte lines, 256 MiB of 1-8 byte
# lines, 256 MiB of ~100 KB lines, 256 MiB of CR LF lines) are generated
# deterministically into KVFD_BENCH_DIR (default /tmp/kvfd_bench_UID) once.
# The control's figures are the property change's wall time inside the
# driver (kvfd_perf); the tools' are whole-process wall times.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-bench}
rounds=${2:-5}
. scripts/bench/common.sh

scripts/bootstrap.sh
if ! command -v rg >/dev/null || ! command -v hyperfine >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends ripgrep hyperfine
fi
bench_build "$dir" kvfd_perf KVFDVW
perf="$dir/bin/kvfd_perf"

declare -A size=([log]=1073741824 [short]=268435456 [long]=268435456 [crlf]=268435456)
for kind in log short long crlf; do bench_file "$dir" "$kind" "${size[$kind]}" >/dev/null; done
log="$files/log.txt"
# Find Next through a hit on every line: the same steps over 8 MB and 1 GiB.
head -c 8388608 "$log" >"$files/log8m.txt"

declare -A times peak
# Runs the command once, adds its wall time in seconds to times[key]. The
# output goes to a file: grep stops at the first match when it writes to /dev/null.
sink="$files/tool.out"
tool() {
  local key=$1; shift
  local start=$EPOCHREALTIME
  "$@" >"$sink" 2>&1 || true
  times[$key]+="$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN{printf "%.6f", b - a}') "
}
# Runs the driver once; its first field is the time, its last the peak KB.
ours() {
  local key=$1; shift
  local out
  out=$("$perf" "$@") || { echo "bench.sh: kvfd_perf $* failed" >&2; exit 1; }
  times[$key]+="${out%% *} "
  peak[$key]=${out##* }
}

patterns=("zqxjkv_needle" " the_zqx" "e e e")
for ((r = 1; r <= rounds; r++)); do
  echo "bench.sh: round $r of $rounds" >&2
  for kind in log short long crlf; do
    f="$files/$kind.txt"
    ours "load.$kind" load "$f"
    tool "wc.$kind" wc -l "$f"
    tool "grep.$kind" grep -c '' "$f"
    tool "rg.$kind" rg -c '' "$f"
  done
  for p in 0 1 2; do
    pat=${patterns[$p]}
    ours "find1.$p" search "$log" "$pat" 1
    ours "find0.$p" search "$log" "$pat" 0
    tool "rgF.$p" rg --no-mmap -F -c -- "$pat" "$log"
    tool "rgiF.$p" rg --no-mmap -iF -c -- "$pat" "$log"
    tool "grepF.$p" grep -F -c -- "$pat" "$log"
    tool "grepiF.$p" grep -iF -c -- "$pat" "$log"
  done
  ours "steps.small" steps "$files/log8m.txt" " id=" 2000
  ours "steps.large" steps "$log" " id=" 2000
done

mb() { awk -v k="$1" 'BEGIN{printf "%.0f", k / 1024}'; }
echo
echo "page-cached files, medians of $rounds rounds; ratio = control / tool"
printf '%-36s %8s %8s %6s %8s %6s %8s %6s %8s\n' "work" "control" "wc -l" "ratio" "grep -c" "ratio" "rg -c" "ratio" "peak MB"
for kind in log short long crlf; do
  c=$(m "load.$kind"); w=$(m "wc.$kind"); g=$(m "grep.$kind"); rr=$(m "rg.$kind")
  printf '%-36s %8.3f %8.3f %6s %8.3f %6s %8.3f %6s %8s\n' "load $kind" "$c" "$w" "$(ratio "$c" "$w")" \
    "$g" "$(ratio "$c" "$g")" "$rr" "$(ratio "$c" "$rr")" "$(mb "${peak[load.$kind]}")"
done
echo
printf '%-36s %8s %8s %6s %8s %6s %8s %6s %8s\n' "search miss, 1 GiB log" "control" "rg -F" "ratio" "grep" "ratio" "rg -iF" "ratio" "peak MB"
for p in 0 1 2; do
  pat=${patterns[$p]}
  c1=$(m "find1.$p"); c0=$(m "find0.$p"); f=$(m "rgF.$p"); i=$(m "rgiF.$p"); g=$(m "grepF.$p"); gi=$(m "grepiF.$p")
  printf '%-36s %8.3f %8.3f %6s %8.3f %6s %8s %6s %8s\n' "FindCase 1 \"$pat\"" "$c1" "$f" "$(ratio "$c1" "$f")" \
    "$g" "$(ratio "$c1" "$g")" "-" "-" "$(mb "${peak[find1.$p]}")"
  printf '%-36s %8.3f %8.3f %6s %8.3f %6s %8.3f %6s %8s\n' "FindCase 0 \"$pat\"" "$c0" "$f" \
    "$(ratio "$c0" "$f")" "$gi" "$(ratio "$c0" "$gi")" "$i" "$(ratio "$c0" "$i")" "$(mb "${peak[find0.$p]}")"
done
echo "  (grep is grep -F for FindCase 1 and grep -iF for FindCase 0; FindCase 0 is set against the case-sensitive rg -F too)"
echo
s=$(m steps.small); l=$(m steps.large)
printf 'Find Next through a hit on every line: %.1f us a step on 8 MB, %.1f us on 1 GiB (ratio %s)\n' \
  "$(awk -v v="$s" 'BEGIN{print v * 1e6}')" "$(awk -v v="$l" 'BEGIN{print v * 1e6}')" "$(ratio "$l" "$s")"
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
scripts/bench/viewer.sh "$dir" "$rounds"
scripts/bench/load.sh "$dir" "$rounds"  # loads on 1, 2, 4 and all cores against the read floor
scripts/bench/search.sh "$dir" "$rounds"
scripts/bench/find_next.sh "$dir" "$rounds"  # Find Next through hits 5 MB and 32 MB apart, against one core's scan

# The log tools' filter, highlighting and backward search against rg.
scripts/bench/logscan.sh "$dir" "$rounds"
scripts/bench/highlight.sh "$dir"  # the viewer's highlighting a paint, against the control's repaint
