#!/usr/bin/env bash
# Set-up, build and start the program. With --demo: one full query round over the demo
# accounts on the bundled demo operator site, then the result table; --demo --windows runs
# the same round in the normal program with its tray icon and balance table.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
if [[ "${1:-}" == "--demo" ]]; then
  shift
  exec scripts/demo.sh "$@"
fi
exec build/bin/Saldomir "$@"
