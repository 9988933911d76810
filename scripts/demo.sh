#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the viewer on the
# bundled sample. Without a display it writes kvfd.png instead and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh build
exec build/bin/kvfd view samples/sample.txt
