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
  SIM_OUT=$(mktemp)
  python3 tools/simulator/operator_sim.py --port 0 --https-port -1 --watch-stdin >"$SIM_OUT" 2>/dev/null < <(sleep 300) &
  SIM_PID=$!
  trap 'kill $SIM_PID 2>/dev/null || true; rm -f "$SIM_OUT"' EXIT
  for _ in $(seq 1 100); do
    grep -q SIM_READY "$SIM_OUT" && break
    sleep 0.1
  done
  PORT=$(sed -n 's/^SIM_READY http=\([0-9]*\).*/\1/p' "$SIM_OUT")
  QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox} \
    "$BUILD_DIR/bin/sdm_bridge_screenshots" demo-work docs "http://127.0.0.1:$PORT"
fi
