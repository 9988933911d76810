# common.sh: what the benchmark scripts share, sourced from the tree's root.
# The generated files live in KVFD_BENCH_DIR (default /tmp/kvfd_bench_UID),
# written once and the same every time.
files=${KVFD_BENCH_DIR:-${TMPDIR:-/tmp}/kvfd_bench_$(id -u)}
mkdir -p "$files"

# bench_build DIR TARGET...: a release build of the targets in DIR.
bench_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVFD_BENCHMARKS=ON >/dev/null
  cmake --build "$dir" --target "$@" -j"${KVFD_JOBS:-8}" >/dev/null
}

# bench_perf DIR: sets perf to DIR's kvfd_perf, built when it is missing.
bench_perf() {
  [ -x "$1/bin/kvfd_perf" ] || bench_build "$1" kvfd_perf KVFDVW
  perf="$1/bin/kvfd_perf"
}

# bench_file DIR KIND BYTES: prints the path of the generated file of that
# kind and size (kvfd_perf gen of DIR writes it when it is missing), read
# once so that it is in the page cache, as the tools will find it.
bench_file() {
  local f="$files/$2.txt"
  if [ "$(stat -c %s "$f" 2>/dev/null || echo 0)" != "$3" ]; then
    echo "$(basename "$0"): writing $f" >&2
    "$1/bin/kvfd_perf" gen "$2" "$f" "$3"
  fi
  cat "$f" >/dev/null
  echo "$f"
}

# bench_xvfb WORK: starts a private Xvfb (its display number in WORK/display);
# sets xvfb_pid, for the caller's exit trap, and display.
bench_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" 2>/dev/null &
  xvfb_pid=$!
  until [ -s "$1/display" ]; do sleep 0.01; done
  display=":$(head -1 "$1/display")"
}

# Medians of the times[KEY] lists the scripts gather ("0.1 0.2 ..."), and ratios.
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
m() { echo "${times[$1]}" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a / b}'; }
