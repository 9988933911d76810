#!/usr/bin/env bash
# search.sh [BUILD_DIR] [ROUNDS]: the control's searches on the texts and
# patterns that defeat a candidate filter, against rg -F (rg -iF when
# folded), on 1 core, 2 cores and all of them (taskset), medians of ROUNDS
# rounds with the ratios of one run; and Find Next over hits about 1.7 MB
# apart against the same search on one core. The files (256 MiB each: lines
# of `e`, lines of `a`, lines of `abc` repeated, 999 bytes long, random `a`
# and `b`, and a log with a needle every 1.7 MB) are written into
# KVFD_BENCH_DIR once.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-bench}
rounds=${2:-5}
. scripts/bench/common.sh

bench_perf "$dir"
size=268435456

repeat() { local s="" k; for ((k = 0; k < $2; k++)); do s+=$1; done; printf '%s' "$s"; }
write() {
  local f="$files/$1"; shift
  if [ "$(stat -c %s "$f" 2>/dev/null || echo 0)" != "$size" ]; then
    echo "search.sh: writing $f" >&2
    "$@" | head -c "$size" >"$f" || true
  fi
  cat "$f" >/dev/null
}
write eee.txt yes "$(repeat e 99)"
write a.txt yes "$(repeat a 999)"
write abc.txt yes "$(repeat abc 333)"
# Random a and b in lines of 1000 (a random MB, repeated): every eighth
# position passes three probes, and each fails within a few bytes.
randomab() { awk -v seed="$1" -v lines="$2" -v width="$3" \
  'BEGIN { srand(seed); for (l = 0; l < lines; l++) { s = ""; for (i = 0; i < width; i++) s = s (rand() < 0.5 ? "a" : "b"); print s } }'; }
if [ ! -s "$files/ab.mb" ]; then randomab 7 1049 999 >"$files/ab.mb"; fi
write ab.txt bash -c 'while cat "$0"; do :; done' "$files/ab.mb"
needle=needle_zqxj
sparse="$files/sparse.txt"
if [ "$(stat -c %s "$sparse" 2>/dev/null || echo 0)" != "$size" ]; then
  echo "search.sh: writing $sparse" >&2
  "$perf" gen log "$files/sparse.block" 1700000
  echo "$needle" >>"$files/sparse.block"
  for ((k = 0; k < 160; k++)); do cat "$files/sparse.block"; done | head -c "$size" >"$sparse" || true
fi
cat "$sparse" >/dev/null
steps=$(( $(grep -c "$needle" "$sparse") - 1 ))
# Under the size that starts workers: its steps are the scan of the distance
# on the control's thread alone, the reference of a step.
serial="$files/sparse15m.txt"
head -c 15000000 "$sparse" >"$serial"
serialSteps=$(( $(grep -c "$needle" "$serial") - 1 ))

# Cases: file, pattern, label.
cases=(
  "eee.txt|e e e|e e e in lines of e"
  "a.txt|ab|a..ab, 2 bytes"
  "a.txt|$(repeat a 7)b|a..ab, 8 bytes"
  "a.txt|$(repeat a 31)b|a..ab, 32 bytes"
  "a.txt|$(repeat a 79)b|a..ab, 80 bytes"
  "abc.txt|$(repeat abc 20)acb|(abc)^20 acb in abc.."
  "abc.txt|abcabcacb|(abc)^2 acb in abc.."
  "abc.txt|$(repeat abc 334)|(abc)^334, lines of 999"
  "ab.txt|$(randomab 45 1 45)|random ab, 45 bytes"
  "eee.txt|x|1 byte x in lines of e"
  "a.txt|b|1 byte b in lines of a"
)
# KVFD_BENCH_CPUS="12 12,13 6-14" moves the three runs off busy cores.
read -r -a cpusets <<<"${KVFD_BENCH_CPUS:-0 0,1 0-$(($(nproc) - 1))}"
names=()
for cpus in "${cpusets[@]}"; do
  n=$(taskset -c "$cpus" nproc)
  names+=("$n core$([ "$n" = 1 ] || echo s)")
done

declare -A times
add() { times[$1]+="$2 "; }
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN{printf "%.6f", b - a}'; }
sink="$files/tool.out"

for ((r = 1; r <= rounds; r++)); do
  echo "search.sh: round $r of $rounds" >&2
  for s in 0 1 2; do
    cpus=${cpusets[$s]}
    for c in "${!cases[@]}"; do
      IFS='|' read -r file pat _ <<<"${cases[$c]}"
      for fc in 1 0; do
        out=$(taskset -c "$cpus" "$perf" search "$files/$file" "$pat" "$fc")
        add "ours.$s.$c.$fc" "${out%% *}"
        flag=-F; [ "$fc" = 1 ] || flag=-iF
        start=$EPOCHREALTIME
        taskset -c "$cpus" rg --no-mmap "$flag" -c -- "$pat" "$files/$file" >"$sink" 2>&1 || true
        add "rg.$s.$c.$fc" "$(since "$start")"
      done
    done
    out=$(taskset -c "$cpus" "$perf" steps "$sparse" "$needle" "$steps")
    add "steps.$s" "${out%% *}"
    out=$(taskset -c "$cpus" "$perf" steps "$serial" "$needle" "$serialSteps")
    add "serial.$s" "${out%% *}"
  done
  # One step's distance, searched alone on one core by the control and by rg.
  out=$(taskset -c 0 "$perf" search "$files/sparse.block" "$needle" 1)
  add "block.ours" "${out%% *}"
  start=$EPOCHREALTIME
  taskset -c 0 rg --no-mmap -F -c -- "$needle" "$files/sparse.block" >"$sink" 2>&1 || true
  add "block.rg" "$(since "$start")"
done

echo
echo "adversarial searches over 256 MiB, page-cached, medians of $rounds rounds; ratio = control / rg"
printf '%-30s %-9s %8s %8s %6s %8s %8s %6s\n' "case" "cores" "FC 1" "rg -F" "ratio" "FC 0" "rg -iF" "ratio"
worst=0
for c in "${!cases[@]}"; do
  IFS='|' read -r _ _ label <<<"${cases[$c]}"
  for s in 0 1 2; do
    o1=$(m "ours.$s.$c.1"); r1=$(m "rg.$s.$c.1"); o0=$(m "ours.$s.$c.0"); r0=$(m "rg.$s.$c.0")
    a=$(ratio "$o1" "$r1"); b=$(ratio "$o0" "$r0")
    worst=$(awk -v w="$worst" -v a="$a" -v b="$b" 'BEGIN{m = a > b ? a : b; print (m > w ? m : w)}')
    printf '%-30s %-9s %8.4f %8.4f %6s %8.4f %8.4f %6s\n' "$label" "${names[$s]}" "$o1" "$r1" "$a" "$o0" "$r0" "$b"
  done
done
echo "worst ratio: $worst"
echo
us() { awk -v v="$1" 'BEGIN{printf "%.1f", v * 1e6}'; }
echo "Find Next over hits 1.7 MB apart, us a step: in 256 MiB (workers may start) and in 15 MB (the"
echo "control's thread alone: the scan of the distance); the distance alone on 1 core: control $(us "$(m block.ours)"), rg -F $(us "$(m block.rg)")"
printf '  %-9s %10s %10s %8s\n' "cores" "256 MiB" "15 MB" "extra"
for s in 0 1 2; do
  t=$(m "steps.$s"); o=$(m "serial.$s")
  printf '  %-9s %10s %10s %8s\n' "${names[$s]}" "$(us "$t")" "$(us "$o")" "$(awk -v a="$t" -v b="$o" 'BEGIN{printf "%+.1f", (a - b) * 1e6}')"
done
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
