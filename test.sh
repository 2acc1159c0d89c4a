#!/usr/bin/env bash
# Set-up, build and every test. Installs the Debian packages it needs (as root).
set -euo pipefail
cd "$(dirname "$0")"
SALDOMIR_TEST_DEPS=1 scripts/install-deps.sh
SALDOMIR_WERROR=${SALDOMIR_WERROR:-ON} scripts/build.sh
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox
ctest --test-dir "${SALDOMIR_BUILD_DIR:-build}" --output-on-failure --timeout 600 -j "$(nproc)"
if [[ "${SALDOMIR_SKIP_FUZZ:-0}" != 1 ]]; then
  scripts/fuzz.sh
fi
