#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded
# number of runs over its seed corpus. A finding fails the script.
#
# A target's seeds: the hand-made ones in fuzz/corpus/<name>/ and the test data named by
# fuzz/corpus/<name>.seeds (globs from the repository root, one a line, # for comments).
# A glob that matches a folder gives one seed: its files in name order joined by form
# feeds, the page separator of the parsers that read several pages.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${SALDOMIR_FUZZ_RUNS:-20000}
if [[ ! -d fuzz ]] || ! ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then exit 0; fi

# seed_corpus <name> <folder>: fills the folder with the target's seeds.
seed_corpus() {
  local name=$1 work=$2 list="fuzz/corpus/$1.seeds" pattern path seed first f
  [[ -d "fuzz/corpus/$name" ]] && cp -r "fuzz/corpus/$name"/. "$work"/
  [[ -f "$list" ]] || return 0
  while IFS= read -r pattern || [[ -n "$pattern" ]]; do
    pattern=${pattern%%#*}
    pattern=${pattern//[[:space:]]/}
    [[ -n "$pattern" ]] || continue
    local matched=0
    while IFS= read -r path; do
      [[ -n "$path" ]] || continue
      matched=1
      seed="$work/seed_${path//\//_}"
      if [[ -d "$path" ]]; then
        first=1
        for f in "$path"/*; do
          [[ -f "$f" ]] || continue
          ((first)) || printf '\f'
          cat "$f"
          first=0
        done >"$seed"
      else
        cp "$path" "$seed"
      fi
    done < <(compgen -G "$pattern" || true)
    # A glob that finds nothing is a stale list (test data renamed or moved).
    if ((!matched)); then
      echo "fuzz: $list: nothing matches $pattern" >&2
      return 1
    fi
  done <"$list"
}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSALDOMIR_FUZZ=ON -DSALDOMIR_ENGINE=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
cmake --build build-fuzz --parallel "$(nproc)" --target $targets
# A finding leaves its input in build-fuzz/findings/ (reproduce: build-fuzz/fuzz/<target> <file>)
# and shows the target's report with the stack.
mkdir -p build-fuzz/findings
for t in $targets; do
  work=$(mktemp -d)
  seed_corpus "${t#fuzz_}" "$work"
  echo "fuzzing $t for $RUNS runs over $(ls "$work" | wc -l) seeds"
  out=$(mktemp)
  status=0
  build-fuzz/fuzz/$t -runs="$RUNS" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix=build-fuzz/findings/"$t"- "$work" >"$out" 2>&1 || status=$?
  if ((status != 0)); then
    grep -v '^INFO:\|^#[0-9]' "$out" | tail -n 60
    rm -rf "$work" "$out"
    exit "$status"
  fi
  tail -n 3 "$out"
  rm -rf "$work" "$out"
done
echo "fuzz: all targets ran without a finding"
