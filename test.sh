#!/usr/bin/env bash
# Set-up, build and every test. Installs the Debian packages it needs (as root).
set -euo pipefail
cd "$(dirname "$0")"
SALDOMIR_TEST_DEPS=1 scripts/install-deps.sh
scripts/check-format.sh
SALDOMIR_WERROR=${SALDOMIR_WERROR:-ON} scripts/build.sh
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox
BUILD_DIR=${SALDOMIR_BUILD_DIR:-build}
scripts/check-layers.sh "$BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 900 -j "$(nproc)" 2>&1 | tee "$BUILD_DIR/ctest-summary.log"
if [[ "${SALDOMIR_SKIP_FUZZ:-0}" != 1 ]]; then
  scripts/fuzz.sh
fi
# The test summary once more, last, for whoever reads only the end of the output.
grep -E "tests passed|tests failed out of" "$BUILD_DIR/ctest-summary.log" | tail -n 1
