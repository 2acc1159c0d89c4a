#!/usr/bin/env bash
# The README's pictures: one demo round (scripts/demo.sh), then the tray icon, its menu, the
# hint, the balance table and a balloon rendered offscreen from the demo folder into docs/.
# Expects a built tree.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SALDOMIR_BUILD_DIR:-build}
scripts/demo.sh >/dev/null
"$BUILD_DIR/bin/sdm_screenshots" demo-work docs
# The browser windows, against the demo operator site started once more for them.
if [[ -x "$BUILD_DIR/bin/sdm_bridge_screenshots" ]]; then
  source scripts/demo-site.sh
  start_demo_site /dev/null
  QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox} \
    "$BUILD_DIR/bin/sdm_bridge_screenshots" demo-work docs "http://127.0.0.1:$PORT"
fi
