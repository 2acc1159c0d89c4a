#!/usr/bin/env bash
# The browser stays in engine/: test programs of the folders below it must not load
# Qt WebEngine. Run after a build; the build folder is the first argument.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
bad=0
checked=0
for folder in util accounts parsers history handoff query app face; do
  for src in tests/"$folder"/tst_*.cpp; do
    [[ -e "$src" ]] || continue
    name=$(basename "$src" .cpp)
    bin="$BUILD_DIR/tests/$name"
    # The program tests start the built program; they link only the app core themselves.
    [[ -x "$bin" ]] || { echo "layers: $bin missing (build first)" >&2; exit 1; }
    checked=$((checked + 1))
    if ldd "$bin" | grep -q 'libQt6WebEngine'; then
      echo "layers: $name ($folder) links Qt WebEngine" >&2
      bad=1
    fi
  done
done
((bad == 0)) && echo "layers: $checked test programs below the engine link no Qt WebEngine"
exit $bad
