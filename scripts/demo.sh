#!/usr/bin/env bash
# One full query round over the demo accounts on the bundled demo operator site, in batch
# mode with the history database on, then the result table. Expects a built tree (run.sh
# builds it). The demo working folder is demo-work/ (kept between runs, so the history
# grows and the change figures fill in on the second run).
# With --windows (and a display): the normal program with its tray icon, hint and balance
# table instead, asked for one round once it runs; it stays until "Выйти" in its menu.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BIN="$ROOT/${SALDOMIR_BUILD_DIR:-build}/bin/Saldomir"
WORK="$ROOT/demo-work"
# The accounts and options are the user's alone, as the files the program makes itself.
umask 077
mkdir -p "$WORK"

# The demo operator site, on a free loopback port.
source scripts/demo-site.sh
start_demo_site "$WORK/simulator.log"
echo "Demo operator site: http://127.0.0.1:$PORT/"

printf '[Hosts]\r\nDemoSite=http://127.0.0.1:%s\r\n' "$PORT" > "$WORK/OperatorHosts.ini"

# Demo accounts (written once; edit demo-work/phones.ini to play).
if [[ ! -f "$WORK/phones.ini" ]]; then
  enc() { "$BIN" /EncodePassword "/Password=$1" "/OutFile=$WORK/.pw" && cat "$WORK/.pw" && rm -f "$WORK/.pw"; }
  block() { # n region number alias password
    # The first account's balance is the one the tray icon shows.
    local tray=FALSE
    [[ "$1" == 1 ]] && tray=TRUE
    printf '[Phone] #%s\r\nRegion               = %s\r\nMonitor              = TRUE\r\nTrayShow             = %s\r\nAlias                = %s\r\nNumber               = %s\r\nPassword             = %s\r\nmdOperation          = 0\r\nPauseBeforeRequest           = 0\r\nShowInBallon         = Balance\r\n\r\n' \
      "$1" "$2" "$tray" "$4" "$3" "$(enc "$5")"
  }
  {
    block 1 "ТЕСТ" 9001112233 "Основной" demo
    block 2 "ТЕСТ" 9004445566 "Мама" demo
    block 3 "ТЕСТ2" 9007778899 "Офис" demo
    block 4 "ТЕСТ" 9000000000 "Неверный пароль" demo
  } | iconv -f UTF-8 -t CP1251 > "$WORK/phones.ini"
  printf '[Connection]\r\nTimeOutMinutes=1\r\nPeriodical=0\r\nManual=1\r\n' > "$WORK/Options.ini"
fi

if [[ "${1:-}" == "--windows" ]]; then
  [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]] || { echo "--windows needs a display" >&2; exit 1; }
  "$BIN" "WorkDir=$WORK" &
  APP_PID=$!
  sleep 2
  "$BIN" "WorkDir=$WORK" /QueryNow
  echo "The program runs in the tray; a left click on its icon shows the table, \"Выйти\" in its menu ends it."
  wait $APP_PID
  exit 0
fi

OUT="$WORK/result.txt"
rm -f "$OUT"
echo "Querying the demo accounts..."
"$BIN" "WorkDir=$WORK" "/OutFile=$OUT" /UseHistory=Yes || true
if [[ ! -f "$OUT" ]]; then
  echo "No result was written; see $WORK/Errors.txt" >&2
  exit 1
fi
echo
iconv -f CP1251 -t UTF-8 "$OUT" | python3 "$ROOT/scripts/show_snapshot.py"
if [[ -f "$WORK/Errors.txt" ]]; then
  echo
  echo "Errors.txt (last lines):"
  iconv -f CP1251 -t UTF-8 "$WORK/Errors.txt" | tail -n 5
fi
