#!/usr/bin/env bash
# The real program in a real X session: Xvfb with trayer as the system tray. The icon must
# be embedded in the tray and show the balance the history keeps from an earlier round, a
# left click on it must show the balance table and a right click must open the menu.
# Skipped (exit 77) only where Xvfb cannot start.
# Usage: program_tray.sh <path of the Saldomir program>
set -uo pipefail
PROGRAM=${1:?program path}
SIMULATOR="$(cd "$(dirname "$0")/../.." && pwd)/tools/simulator/operator_sim.py"
SKIP=77
for tool in Xvfb trayer xdotool xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
# The copies of this test meet only each other: a copy the user runs is neither reached nor closed.
export SALDOMIR_INSTANCE="tray-test-$$"

# Not under a temporary folder: the program would first ask whether to run from there.
mkdir -p "$HOME/.cache"
WORK=$(mktemp -d "$HOME/.cache/saldomir-tray-test.XXXXXX")
PIDS=()
cleanup() {
  [[ -n "${DISPLAY:-}" ]] && "$PROGRAM" "WorkDir=$WORK" /Close >/dev/null 2>&1
  sleep 0.5
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- program output"; cat "$WORK/program.log" 2>/dev/null | tail -n 30; exit 1; }

# A display of our own: Xvfb picks a free number and tells it on fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 3>"$WORK/display" &
PIDS+=($!)
for _ in $(seq 1 100); do [[ -s "$WORK/display" ]] && break; sleep 0.1; done
if [[ ! -s "$WORK/display" ]]; then
  echo "SKIP: Xvfb cannot start here: $(tail -n 3 "$WORK/xvfb.log")"
  exit $SKIP
fi
export DISPLAY=":$(head -n 1 "$WORK/display")"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM

trayer --edge top --align right --widthtype pixel --width 120 --height 24 --SetDockType true >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)
# trayer's panel window holds the embedded icons.
TRAYER=""
for _ in $(seq 1 100); do
  TRAYER=$(xdotool search --name '^panel$' 2>/dev/null | head -n 1)
  [[ -n "$TRAYER" ]] && break
  sleep 0.1
done
[[ -n "$TRAYER" ]] || fail "trayer did not start: $(cat "$WORK/trayer.log")"

# One account, queried once by a batch round on the demo site before the program starts:
# its balance (250.75) is in the history. The program itself queries only on demand.
python3 "$SIMULATOR" --port 0 >"$WORK/simulator.log" 2>&1 &
SIM_PID=$!
PIDS+=($SIM_PID)
SIM_PORT=""
for _ in $(seq 1 100); do
  SIM_PORT=$(sed -n 's/^SIM_READY http=\([0-9]*\).*/\1/p' "$WORK/simulator.log")
  [[ -n "$SIM_PORT" ]] && break
  sleep 0.1
done
[[ -n "$SIM_PORT" ]] || fail "the operator simulator did not start: $(cat "$WORK/simulator.log")"
printf '[Hosts]\r\nDemoSite=http://127.0.0.1:%s\r\n' "$SIM_PORT" >"$WORK/OperatorHosts.ini"
"$PROGRAM" /EncodePassword /Password=demo "/OutFile=$WORK/password.txt" || fail "the password encoder failed"
printf '[Phone] #1\r\nRegion = ТЕСТ\r\nMonitor = TRUE\r\nAlias = Основной\r\nNumber = 9001112233\r\nTrayShow = TRUE\r\nPassword = %s\r\nPauseBeforeRequest = 0\r\n\r\n' \
  "$(tr -d '\r\n' <"$WORK/password.txt")" | iconv -f UTF-8 -t CP1251 >"$WORK/phones.ini"
printf '[Connection]\r\nPeriodical=0\r\nManual=1\r\n' >"$WORK/Options.ini"
"$PROGRAM" "WorkDir=$WORK" "/OutFile=$WORK/round.txt" /UseHistory=Yes >"$WORK/program.log" 2>&1 \
  || fail "the batch round failed"
grep -q '250' "$WORK/round.txt" || fail "the batch round did not read the balance: $(cat "$WORK/round.txt")"
kill "$SIM_PID" 2>/dev/null

"$PROGRAM" "WorkDir=$WORK" >"$WORK/program.log" 2>&1 &
PIDS+=($!)

# The icon: a window of the program inside the tray's window tree.
ICON=""
for _ in $(seq 1 150); do
  for w in $(xdotool search --class Saldomir 2>/dev/null); do
    if xwininfo -tree -id "$TRAYER" 2>/dev/null | grep -q "$(printf '0x%x' "$w")"; then
      ICON=$w
      break 2
    fi
  done
  sleep 0.1
done
[[ -n "$ICON" ]] || fail "no icon of the program is embedded in the tray"
echo "ok: the icon is embedded in the tray (window $ICON)"

# The colours on screen where the icon is: its digits are drawn in one pure colour, blue for a
# balance above the alarm threshold and red below it (the empty record's "0").
icon_colours() {
  local geometry
  geometry=$(xwininfo -id "$ICON" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
  # shellcheck disable=SC2086
  python3 - $geometry <<'PY'
import ctypes, sys
x, y, w, h = (int(v) for v in sys.argv[1:5])
xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XGetImage.restype = ctypes.c_void_p
xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
xlib.XGetPixel.restype = ctypes.c_ulong
display = xlib.XOpenDisplay(None)
image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
red = blue = 0
for j in range(h):
    for i in range(w):
        p = xlib.XGetPixel(image, i, j)
        r, g, b = (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF
        red += r > 200 and g < 60 and b < 60
        blue += b > 200 and r < 60 and g < 60
print("red=%d blue=%d" % (red, blue))
PY
}
colours=""
for _ in $(seq 1 100); do
  colours=$(icon_colours)
  [[ "$colours" == "red=0 blue="* && "$colours" != *"blue=0" ]] && break
  sleep 0.1
done
[[ "$colours" == "red=0 blue="* && "$colours" != *"blue=0" ]] \
  || fail "the icon does not show the stored balance in blue digits ($colours)"
echo "ok: the icon shows the stored balance ($colours)"

TABLE_NAME='Информация о балансе телефонов'
[[ -z "$(xdotool search --onlyvisible --name "$TABLE_NAME" 2>/dev/null)" ]] || fail "the table is open before any click"
xdotool mousemove --window "$ICON" 8 8 click 1
TABLE=""
for _ in $(seq 1 50); do
  TABLE=$(xdotool search --onlyvisible --name "$TABLE_NAME" 2>/dev/null | head -n 1)
  [[ -n "$TABLE" ]] && break
  sleep 0.1
done
[[ -n "$TABLE" ]] || fail "a left click on the icon did not show the balance table"
echo "ok: a left click shows the balance table"

# The menu is a window of the program that was not on screen before the right click (the
# hint, shown while the mouse rests on the icon, closes when the menu opens).
before=" $(xdotool search --onlyvisible --class Saldomir 2>/dev/null | tr '\n' ' ') "
sleep 0.4 # clicks closer than 300 ms count once
xdotool mousemove --window "$ICON" 8 8 click 3
opened=""
for _ in $(seq 1 50); do
  for w in $(xdotool search --onlyvisible --class Saldomir 2>/dev/null); do
    [[ "$before" == *" $w "* ]] && continue
    [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == *"$TABLE_NAME"* ]] && continue
    opened=$w
  done
  [[ -n "$opened" ]] && break
  sleep 0.1
done
[[ -n "$opened" ]] || fail "a right click on the icon did not open the menu"
echo "ok: a right click opens the menu"
xdotool key Escape

sleep 0.4
xdotool mousemove --window "$ICON" 8 8 click 1
for _ in $(seq 1 50); do
  [[ -z "$(xdotool search --onlyvisible --name "$TABLE_NAME" 2>/dev/null)" ]] && break
  sleep 0.1
done
[[ -z "$(xdotool search --onlyvisible --name "$TABLE_NAME" 2>/dev/null)" ]] || fail "a second left click did not hide the table"
echo "ok: a second left click hides it"
exit 0
