#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: does nothing
# when everything is present. Needs root (or sudo) only when something is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-declarative-dev qt6-charts-dev
  qt6-tools-dev
  libqt6sql6-sqlite libqt6sql6-psql
  libcurl4-openssl-dev libxlsxwriter-dev libminizip-dev zlib1g-dev libqscintilla2-qt6-dev
  clang libclang-rt-14-dev
  python3
)
if [[ "${SALDOMIR_TEST_DEPS:-0}" == 1 ]]; then
  PACKAGES+=(postgresql python3-aiosmtpd mdbtools clang-format python3-openpyxl
             xvfb xauth trayer xdotool x11-utils chromium wrk nginx-light curl
             dpkg-dev desktop-file-utils appstream groff-base man-db systemd)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
