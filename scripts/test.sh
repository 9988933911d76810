#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# the same suite with the host's relocation stress on, and the sanitizer
# build (AddressSanitizer + UndefinedBehaviorSanitizer), where a record
# pointer kept across a host call is a use-after-free, once more with the
# relocation stress.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc)
scripts/build.sh build -DKVFD_WERROR=ON
(cd build && ctest --output-on-failure -j"$jobs")
echo "== relocation stress =="
(cd build && KVFD_HOST_RELOCATE=1 ctest --output-on-failure -j"$jobs" -L relocate)
echo "== sanitizers =="
scripts/build.sh build-asan -DKVFD_SANITIZE=ON -DKVFD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs")
echo "== sanitizers with relocation stress =="
(cd build-asan && KVFD_HOST_RELOCATE=1 ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" -L relocate)
