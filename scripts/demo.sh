#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled
# sample: a PNG of the control showing it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh build
build/bin/kvfd render samples/sample.txt --out kvfd.png
echo "kvfd: the control showing samples/sample.txt is in $(pwd)/kvfd.png"
