#!/usr/bin/env bash
# build.sh [BUILD_DIR] [extra cmake options...]: configure and build, with
# KVFD_JOBS jobs (default: the cores this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j"${KVFD_JOBS:-$(nproc)}"
