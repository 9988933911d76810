#!/usr/bin/env bash
# fuzz.sh [--seconds S] [--jobs J] [--seed N] [--libfuzzer [--coverage]]
# Runs generated session scripts under AddressSanitizer and
# UndefinedBehaviorSanitizer for S seconds (default 300) in J processes
# (default 2), each from its own seed. The first failure is shrunk into
# tests/scripts/fuzz_SEED.kvs, ready to keep as a regression script once its
# .expected transcript is written from the mended program.
# --libfuzzer runs the libFuzzer target instead (built with clang in
# build-fuzz); a crash it finds is shrunk the same way. Its inputs choose
# scripts of up to some 60 commands from the start (-max_len=512 without the
# slow length ramp), long enough to load a large file and search it.
# --coverage then replays the corpus with clang's coverage and reports the
# lines and functions of the load's and the search's files it reached.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=300 jobs=2 seed=$(( $(date +%s) % 1000000007 )) libfuzzer=0 coverage=0
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --libfuzzer) libfuzzer=1; shift ;;
    --coverage) coverage=1; shift ;;
    *) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
scripts/bootstrap.sh
scripts/build.sh build-asan -DKVFD_SANITIZE=ON -DKVFD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
driver=build-asan/bin/kvfd_fuzz_scripts
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shrink() {  # shrink FAILING_SCRIPT LABEL
  local out=tests/scripts/fuzz_$2.kvs
  "$driver" --session-seconds 20 --minimise "$1" --out "$out"
  echo "fuzz.sh: the failing script, shrunk: $out"
  echo "fuzz.sh: check it with: $driver --check $out"
}

# coverage_of CORPUS: replays the corpus once in a build with clang's
# source-based coverage and reports the load's and the search's files
# (libFuzzer's own -print_coverage gave functions of the module, which the
# host loads later, as never run although they ran).
coverage_of() {
  local flags="-fprofile-instr-generate -fcoverage-mapping"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz-cov -G Ninja -DKVFD_LIBFUZZER=ON -DKVFD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build build-fuzz-cov -j"$(nproc)" --target kvfd_libfuzzer_scripts KVFDVW >/dev/null
  local bin=$PWD/build-fuzz-cov/bin
  (cd "$work" && LLVM_PROFILE_FILE="$work/cov-%p-%m.profraw" "$bin/kvfd_libfuzzer_scripts" -runs=0 "$1" >/dev/null 2>&1)
  llvm-profdata-14 merge -sparse "$work"/cov-*.profraw -o "$work/cov.profdata"
  llvm-cov-14 report "$bin/kvfd_libfuzzer_scripts" -object "$bin/KVFDVW.so" -instr-profile="$work/cov.profdata" \
    "$PWD"/src/filestore/*.cpp "$PWD"/src/search/*.cpp | sed "s|$PWD/||"
}

if [ "$libfuzzer" = 1 ]; then
  for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p"; }
  done
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVFD_LIBFUZZER=ON -DKVFD_SANITIZE=ON \
    -DKVFD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build-fuzz -j"$(nproc)" --target kvfd_libfuzzer_scripts KVFDVW
  mkdir -p "$work/corpus"
  status=0
  target=$PWD/build-fuzz/bin/kvfd_libfuzzer_scripts
  # From the scratch folder, where libFuzzer writes its job logs.
  (cd "$work" && "$target" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
    -seed="$seed" -max_len=512 -len_control=0 -artifact_prefix="$work/" "$work/corpus") || status=$?
  tail -n 3 "$work"/fuzz-*.log
  [ "$coverage" = 1 ] && coverage_of "$work/corpus"
  crash=$(ls "$work"/crash-* "$work"/timeout-* 2>/dev/null | head -1 || true)
  if [ -n "$crash" ]; then
    KVFD_FUZZ_SCRIPT_OUT="$work/failing.kvs" "$target" -runs=1 "$crash" || true
    shrink "$work/failing.kvs" "libfuzzer_$seed"
    exit 1
  fi
  exit "$status"
fi

echo "fuzz.sh: $jobs processes for $seconds s from seed $seed"
pids=()
for j in $(seq 0 $((jobs - 1))); do
  "$driver" --seconds "$seconds" --seed $((seed + j * 100000000)) --keep "$work/job$j.kvs" >"$work/job$j.log" 2>&1 &
  pids+=($!)
done
failed=0
for j in "${!pids[@]}"; do
  if ! wait "${pids[$j]}"; then
    failed=1
    tail -n 30 "$work/job$j.log"
    [ -f "$work/job$j.kvs" ] && shrink "$work/job$j.kvs" "$((seed + j * 100000000))_$j"
  else
    tail -n 1 "$work/job$j.log"
  fi
done
exit $failed
