#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# the same suite with the host's relocation stress on, and the sanitizer
# build (AddressSanitizer + UndefinedBehaviorSanitizer), where a record
# pointer kept across a host call is a use-after-free, once more with the
# relocation stress, and the threaded suites under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=${KVFD_JOBS:-$(nproc)}
# suite DIR [ctest options...]: every test once, no retry, but the cases
# labelled xserver: they drive a real X server with timed input, which a
# busy machine can upset, so one that fails runs once more and fails the run
# only if it fails twice (the first failure's output stays in the log).
suite() {
  local dir=$1
  shift
  (cd "$dir" && ctest --output-on-failure -j"$jobs" -LE xserver "$@")
  (cd "$dir" && ctest --output-on-failure -j"$jobs" -L xserver --no-tests=ignore --repeat until-pass:2 "$@")
}
scripts/build.sh build -DKVFD_WERROR=ON
suite build
echo "== relocation stress =="
KVFD_HOST_RELOCATE=1 suite build -L relocate
echo "== sanitizers =="
scripts/build.sh build-asan -DKVFD_SANITIZE=ON -DKVFD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
# Leak checking on: the host and the platform give everything back at exit
# and forget what nobody freed, so a block, string or object that leaks is
# reported with the stack that made it. The suppressions name only system
# libraries.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
suite build-asan
echo "== sanitizers with relocation stress =="
KVFD_HOST_RELOCATE=1 suite build-asan -L relocate
echo "== thread sanitizer =="
# Only the suites whose code runs threads (the load, the search, the
# control's search, the log tools' filter, the viewer's sources and the
# viewer in-process): the rest runs on one thread. The cases on a real X
# server stay out: they drive the viewer as another process with timed input.
# Line tables only: reports keep file and line, the build takes less.
cmake -S . -B build-tsan -G Ninja -DKVFD_SANITIZE_THREAD=ON -DKVFD_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build-tsan -j"$jobs" --target test_filestore test_search test_search_control test_logscan \
  test_sources test_apps
# The suppressions name only system libraries.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
(cd build-tsan && ctest --output-on-failure -j"$jobs" -L '^(filestore|search|search_control|logscan|sources|apps)$' -LE xserver)
