#!/usr/bin/env bash
# Set-up, build and start the program. With --demo: one full query round over the demo
# accounts on the bundled demo operator site, then the result table.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
if [[ "${1:-}" == "--demo" ]]; then
  exec scripts/demo.sh
fi
exec build/bin/Saldomir "$@"
