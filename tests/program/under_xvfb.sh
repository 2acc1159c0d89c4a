#!/usr/bin/env bash
# Runs a test program in visible windows on an X server of its own (Xvfb), as a user's
# session would show them. Skipped (exit 77) only where Xvfb cannot start.
# Usage: under_xvfb.sh <program> [arguments...]
set -uo pipefail
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is missing (scripts/install-deps.sh installs it)"; exit 1; }
TMP=$(mktemp -d)
XVFB_PID=
cleanup() {
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$TMP/xvfb.log" 2>&1 3>"$TMP/display" &
XVFB_PID=$!
for _ in $(seq 1 100); do [[ -s "$TMP/display" ]] && break; sleep 0.1; done
if [[ ! -s "$TMP/display" ]]; then
  echo "SKIP: Xvfb cannot start here: $(tail -n 3 "$TMP/xvfb.log")"
  exit 77
fi
export DISPLAY=":$(head -n 1 "$TMP/display")" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
