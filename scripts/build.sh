#!/usr/bin/env bash
# Configures and builds the project into build/ (or $SALDOMIR_BUILD_DIR). ./run.sh and
# ./test.sh build with the same options, so one after the other rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SALDOMIR_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${SALDOMIR_BUILD_TYPE:-RelWithDebInfo} \
      -DSALDOMIR_WERROR=${SALDOMIR_WERROR:-ON} "$@" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
