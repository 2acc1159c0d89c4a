#!/usr/bin/env bash
# The real program in a real X session without a tray, so its balance table opens at start: a
# JavaScript plug-in account queried by /QueryNow is told request.infoWindowVisible = true;
# after /ShowHide has hidden the table, the next round tells it false. Skipped (exit 77) only
# where Xvfb cannot start.
# Usage: program_tablevisible.sh <path of the Saldomir program>
set -uo pipefail
PROGRAM=${1:?program path}
SKIP=77
for tool in Xvfb xdotool iconv; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
# The copies of this test meet only each other: a copy the user runs is neither reached nor closed.
export SALDOMIR_INSTANCE="tablevisible-test-$$"

# Not under a temporary folder: the program would first ask whether to run from there.
mkdir -p "$HOME/.cache"
WORK=$(mktemp -d "$HOME/.cache/saldomir-tablevisible-test.XXXXXX")
PIDS=()
cleanup() {
  [[ -n "${DISPLAY:-}" ]] && "$PROGRAM" "WorkDir=$WORK" /Close >/dev/null 2>&1
  sleep 0.5
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- program output"; tail -n 30 "$WORK/program.log" 2>/dev/null; exit 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 3>"$WORK/display" &
PIDS+=($!)
for _ in $(seq 1 100); do [[ -s "$WORK/display" ]] && break; sleep 0.1; done
if [[ ! -s "$WORK/display" ]]; then
  echo "SKIP: Xvfb cannot start here: $(tail -n 3 "$WORK/xvfb.log")"
  exit $SKIP
fi
export DISPLAY=":$(head -n 1 "$WORK/display")"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM

# One plug-in account; the plug-in writes what it was told to PluginSaveToLogFile.txt.
mkdir -p "$WORK/plugins"
printf '// FullName : Видимость таблицы\r\n// ShortName : TblVis\r\n// Version : 1\r\n// Author : Тест\r\n\r\n%s\r\n' \
  'external.SaveStrToLogFile(String(request.infoWindowVisible)); response.Balance = 1;' \
  | iconv -f UTF-8 -t CP1251 >"$WORK/plugins/tablevisible.jssdm"
printf '[Operator_0]\r\nName=Видимость таблицы\r\nPath=plugins/tablevisible.jssdm\r\nShortName=TblVis\r\n' \
  | iconv -f UTF-8 -t CP1251 >"$WORK/Operators.ini"
"$PROGRAM" /EncodePassword /Password=secret "/OutFile=$WORK/pw.txt" >/dev/null 2>&1 || fail "/EncodePassword failed"
PASSWORD=$(tr -d '\r\n' <"$WORK/pw.txt")
printf '[Phone] #1\r\nRegion = TblVis\r\nMonitor = TRUE\r\nNumber = 9001112233\r\nPassword = %s\r\n\r\n' "$PASSWORD" \
  | iconv -f UTF-8 -t CP1251 >"$WORK/phones.ini"
printf '[Connection]\r\nPeriodical=0\r\nManual=1\r\nWorkers=1\r\n' >"$WORK/Options.ini"
"$PROGRAM" "WorkDir=$WORK" >"$WORK/program.log" 2>&1 &
PIDS+=($!)

TABLE_NAME='Информация о балансе телефонов'
table_shown() { [[ -n "$(xdotool search --onlyvisible --name "$TABLE_NAME" 2>/dev/null)" ]]; }
for _ in $(seq 1 150); do table_shown && break; sleep 0.1; done
table_shown || fail "without a tray the table did not open at start"

# A round; what the plug-in was told.
round() {
  rm -f "$WORK/PluginSaveToLogFile.txt"
  "$PROGRAM" "WorkDir=$WORK" /QueryNow >/dev/null 2>&1
  for _ in $(seq 1 600); do [[ -s "$WORK/PluginSaveToLogFile.txt" ]] && break; sleep 0.1; done
  cat "$WORK/PluginSaveToLogFile.txt" 2>/dev/null
}

told=$(round)
[[ "$told" == true ]] || fail "with the table on the screen the plug-in was told \"$told\""
echo "ok: with the table shown the plug-in is told true"

"$PROGRAM" "WorkDir=$WORK" /ShowHide >/dev/null 2>&1
for _ in $(seq 1 50); do table_shown || break; sleep 0.1; done
table_shown && fail "/ShowHide did not hide the table"
told=$(round)
[[ "$told" == false ]] || fail "with the table hidden the plug-in was told \"$told\""
echo "ok: with the table hidden the plug-in is told false"
exit 0
