#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# the same suite with the host's relocation stress on, and the sanitizer
# build (AddressSanitizer + UndefinedBehaviorSanitizer), where a record
# pointer kept across a host call is a use-after-free, once more with the
# relocation stress, and the threaded suites under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc)
# The viewer's cases drive a real X server with timed input, which a busy
# machine can upset: a test that fails runs once more, and one that fails
# twice fails the run (the first failure's output stays in the log).
retry=(--repeat until-pass:2)
scripts/build.sh build -DKVFD_WERROR=ON
(cd build && ctest --output-on-failure "${retry[@]}" -j"$jobs")
echo "== relocation stress =="
(cd build && KVFD_HOST_RELOCATE=1 ctest --output-on-failure "${retry[@]}" -j"$jobs" -L relocate)
echo "== sanitizers =="
scripts/build.sh build-asan -DKVFD_SANITIZE=ON -DKVFD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
# Leak checking on: the host and the platform give everything back at exit
# and forget what nobody freed, so a block, string or object that leaks is
# reported with the stack that made it. The suppressions name only system
# libraries.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
(cd build-asan && ctest --output-on-failure "${retry[@]}" -j"$jobs")
echo "== sanitizers with relocation stress =="
(cd build-asan && KVFD_HOST_RELOCATE=1 ctest --output-on-failure "${retry[@]}" -j"$jobs" -L relocate)
echo "== thread sanitizer =="
# Only the suites whose code runs threads (the load, the search, the
# control's search): the rest of the product runs on one thread.
# Line tables only: reports keep file and line, the build takes less.
cmake -S . -B build-tsan -G Ninja -DKVFD_SANITIZE_THREAD=ON -DKVFD_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build-tsan -j"$jobs" --target test_filestore test_search test_search_control
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
(cd build-tsan && ctest --output-on-failure -j"$jobs" -L '^(filestore|search|search_control)$')
