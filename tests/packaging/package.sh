#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack, unpacked with dpkg -x into a scratch
# root, its files and dependencies checked, the unpacked program run (--version, --help, one
# batch round that must keep its data in ~/.local/share/Saldomir), and the desktop entry, the
# AppStream metadata, the man page and the user unit validated by their own tools.
# Usage: package.sh <build folder> <cpack> <version> <release date>
# Exit code 77 (skipped) when a tool is missing: SALDOMIR_TEST_DEPS=1 scripts/install-deps.sh.
set -euo pipefail
build=$(cd "$1" && pwd)
cpack=$2
version=$3
release_date=$4

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli man groff systemd-analyze python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

# Under the build folder, not /tmp: the program warns about temporary folders and a batch run
# would stop there.
scratch=$(mktemp -d "$build/package-test.XXXXXX")
trap '[[ -n ${KEEP_SCRATCH:-} ]] || rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && "$cpack" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log"
  fail "cpack did not build the package"
}
debs=("$scratch"/out/saldomir_"$version"_*.deb)
deb=${debs[0]}
[[ -f $deb ]] || fail "no saldomir_${version}_*.deb"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -c "$deb"

# The files.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=(
  ./usr/bin/saldomir ./usr/bin/Saldomir
  ./usr/lib/saldomir/Saldomir ./usr/lib/saldomir/SaldomirPluginRunner
  ./usr/lib/systemd/user/saldomir.service
  ./usr/share/applications/org.saldomir.Saldomir.desktop
  ./usr/share/metainfo/org.saldomir.Saldomir.metainfo.xml
  ./usr/share/man/man1/saldomir.1.gz ./usr/share/man/man1/Saldomir.1.gz
  ./usr/share/doc/saldomir/copyright
)
sizes=(16 22 24 32 48 64 128 256)
for s in "${sizes[@]}"; do expected+=("./usr/share/icons/hicolor/${s}x${s}/apps/saldomir.png"); done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$listing" || fail "the package lacks $f"
done
stray=$(grep -v '^\./usr/' <<<"$listing" | grep -vx '\./' || true)
[[ -z $stray ]] || fail "files outside /usr: $stray"

# Dependencies: computed from the program's libraries, plus the Qt plug-ins it loads.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libc6 libqt6core6 libqt6widgets6 libqt6webenginecore6 libcurl4 libxlsxwriter4 qt6-qpa-plugins \
         libqt6sql6-sqlite; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/saldomir"
[[ $(readlink -f "$program") == "$root/usr/lib/saldomir/Saldomir" ]] || fail "bin/saldomir does not lead to the program"
if ldd "$root/usr/lib/saldomir/Saldomir" | grep -q "not found"; then
  ldd "$root/usr/lib/saldomir/Saldomir" | grep "not found"
  fail "the program misses libraries"
fi
if readelf -d "$root/usr/lib/saldomir/Saldomir" | grep -qE "RPATH|RUNPATH"; then
  fail "the installed program keeps a search path of the build"
fi
if readelf -S "$root/usr/lib/saldomir/Saldomir" | grep -q "\.debug_info"; then
  fail "the installed program is not stripped"
fi

# The icons are the sizes their folders say.
for s in "${sizes[@]}"; do
  python3 - "$root/usr/share/icons/hicolor/${s}x${s}/apps/saldomir.png" "$s" <<'PY' || fail "icon ${s}x${s}"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
w, h = struct.unpack(">II", data[16:24])
assert (w, h) == (int(sys.argv[2]),) * 2, (w, h)
PY
done

# The unpacked program, with a home of its own.
export HOME="$scratch/home" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
unset XDG_DATA_HOME XDG_CONFIG_HOME DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
got=$("$program" --version)
[[ $got == "Saldomir $version [$release_date]" ]] || fail "--version printed '$got'"
help=$("$program" --help)
grep -q "^Использование: Saldomir" <<<"$help" || fail "--help printed no usage"
[[ $("$program" -h) == "$help" ]] || fail "-h differs from --help"

# Every switch --help names is in the man page.
man_source=$(gzip -dc "$root/usr/share/man/man1/saldomir.1.gz")
switches=$(grep -oE '(^|[[:space:]])(/[A-Za-z]+=?|[A-Za-z]+=)' <<<"$help" | sed 's/^[[:space:]]*//' | sort -u | tr '\n' ' ')
[[ -n $switches ]] || fail "no switches found in --help"
for sw in $switches; do
  grep -qF -- "$sw" <<<"$man_source" || fail "the man page does not document $sw"
done

# A batch round with no accounts: the data go to ~/.local/share/Saldomir, nothing beside the
# program.
before=$(find "$root" | sort)
"$program" /OutFile="$scratch/table.txt" >"$scratch/batch.log" 2>&1 || {
  cat "$scratch/batch.log"
  fail "the batch round failed"
}
[[ -f $HOME/.local/share/Saldomir/Options.ini ]] || fail "no Options.ini in ~/.local/share/Saldomir"
after=$(find "$root" | sort)
[[ $before == "$after" ]] || fail "the program wrote into its own folder: $(diff <(echo "$before") <(echo "$after") || true)"

# The desktop entry, the metadata, the man page.
desktop-file-validate "$root/usr/share/applications/org.saldomir.Saldomir.desktop" >"$scratch/desktop.log" 2>&1 || true
[[ ! -s $scratch/desktop.log ]] || {
  cat "$scratch/desktop.log"
  fail "desktop-file-validate"
}
appstreamcli validate --no-net "$root/usr/share/metainfo/org.saldomir.Saldomir.metainfo.xml" || fail "appstreamcli validate"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$root/usr/share/metainfo/org.saldomir.Saldomir.metainfo.xml" \
  || fail "the metadata names no licence"
# The copyright file in the machine-readable form: a header, and every licence it names defined.
copyright="$root/usr/share/doc/saldomir/copyright"
head -n 1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  || fail "the copyright file is not in the machine-readable form"
grep -qx "License: GPL-3.0-or-later" "$copyright" || fail "the copyright file names no licence"
while read -r name; do
  # A licence is defined by a paragraph of its own that starts with its name.
  awk 'BEGIN { first = 1 } /^$/ { first = 1; next } first { print; first = 0 }' "$copyright" \
    | grep -qx "License: $name" || fail "the copyright file does not define $name"
done < <(grep '^License: ' "$copyright" | awk '{print $2}' | sort -u)
MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/saldomir.1.gz" >"$scratch/man.txt" 2>"$scratch/man.err" \
  || fail "man could not render the page"
[[ ! -s $scratch/man.err ]] || {
  cat "$scratch/man.err"
  fail "the man page renders with warnings"
}
grep -q "watch the balances" "$scratch/man.txt" || fail "the man page rendered empty"

# The user unit, with its program pointed at the unpacked one (systemd looks for a bare name
# only in the real /usr).
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
sed "s|^ExecStart=saldomir$|ExecStart=$program|" "$root/usr/lib/systemd/user/saldomir.service" >"$scratch/saldomir.service"
grep -q "^ExecStart=$program$" "$scratch/saldomir.service" || fail "the unit does not start saldomir"
if ! systemd-analyze verify --user --man=no "$scratch/saldomir.service" >"$scratch/unit.log" 2>&1; then
  if grep -qE "Failed to (initialize manager|lookup RuntimeDirectory)|Operation not permitted" "$scratch/unit.log"; then
    echo "SKIP (unit only): systemd-analyze cannot run here: $(head -n 1 "$scratch/unit.log")"
  else
    cat "$scratch/unit.log"
    fail "systemd-analyze verify"
  fi
elif [[ -s $scratch/unit.log ]]; then
  cat "$scratch/unit.log"
  fail "systemd-analyze verify warns"
fi
echo "package checked: $(basename "$deb")"
