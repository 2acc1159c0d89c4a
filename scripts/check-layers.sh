#!/usr/bin/env bash
# The layers, lowest first. A source folder includes only its own folder and the folders of
# lower layers; folders of one layer do not include each other. The browser stays in
# engine/: test programs of the folders that do not stand on it must not load Qt WebEngine.
# Run after a build; the build folder is the first argument.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}

# folder:layer. Folders of one layer stand side by side: the engine and the app core meet only
# in program/, the parsers and the history in handoff/.
LAYERS="util:0 accounts:1 parsers:2 history:2 handoff:3 query:4 engine:5 app:5 report:6 share:7 plugins:7
        face:8 program:9"
declare -A layer
for entry in $LAYERS; do layer[${entry%%:*}]=${entry##*:}; done

bad=0
for folder in "${!layer[@]}"; do
  [[ -d src/$folder ]] || { echo "layers: src/$folder is listed but missing" >&2; bad=1; continue; }
  while IFS=: read -r file _ included; do
    path=${included#*\"}
    path=${path%%\"*}
    target=${path%%/*}
    [[ -n ${layer[$target]+x} ]] || continue # a header of Qt or of the system
    if [[ $target != "$folder" ]] && ((layer[$target] >= layer[$folder])); then
      echo "layers: $file (${folder}, layer ${layer[$folder]}) includes $path (${target}, layer ${layer[$target]})" >&2
      bad=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "[a-z]*/' "src/$folder" || true)
done
for dir in src/*/; do
  name=$(basename "$dir")
  [[ -n ${layer[$name]+x} || $name == resources ]] || { echo "layers: src/$name has no layer" >&2; bad=1; }
done

checked=0
for folder in util accounts parsers history handoff query app report share plugins face; do
  while IFS= read -r src; do
    name=$(basename "$src" .cpp)
    bin="$BUILD_DIR/tests/$name"
    # The program tests start the built program; they link only the app core themselves.
    [[ -x "$bin" ]] || { echo "layers: $bin missing (build first)" >&2; exit 1; }
    checked=$((checked + 1))
    if ldd "$bin" | grep -q 'libQt6WebEngine'; then
      echo "layers: $name ($folder) links Qt WebEngine" >&2
      bad=1
    fi
  done < <(find "tests/$folder" -name 'tst_*.cpp' 2>/dev/null | sort)
done
((bad == 0)) && echo "layers: includes follow the layers; $checked test programs below the engine link no Qt WebEngine"
exit $bad
