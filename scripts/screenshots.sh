#!/usr/bin/env bash
# The README's pictures: one demo round (scripts/demo.sh), then the tray icon, its menu, the
# hint, the balance table and a balloon rendered offscreen from the demo folder into docs/.
# Expects a built tree.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SALDOMIR_BUILD_DIR:-build}
scripts/demo.sh >/dev/null
"$BUILD_DIR/bin/sdm_screenshots" demo-work docs
