#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded
# number of runs over its seed corpus. A finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${SALDOMIR_FUZZ_RUNS:-20000}
if [[ ! -d fuzz ]] || ! ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then exit 0; fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSALDOMIR_FUZZ=ON -DSALDOMIR_ENGINE=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
cmake --build build-fuzz --parallel "$(nproc)" --target $targets
for t in $targets; do
  corpus="fuzz/corpus/${t#fuzz_}"
  work=$(mktemp -d)
  [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
  echo "fuzzing $t for $RUNS runs"
  build-fuzz/fuzz/$t -runs="$RUNS" -max_len=65536 -timeout=10 -rss_limit_mb=4096 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done
echo "fuzz: all targets ran without a finding"
