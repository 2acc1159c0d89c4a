# Sourced by the scripts that need the demo operator site: start_demo_site LOGFILE starts the
# simulator on a free loopback port, sets PORT and stops the simulator when the script ends.
start_demo_site() {
  local log=$1
  SIM_OUT=$(mktemp)
  python3 tools/simulator/operator_sim.py --port 0 --https-port -1 --watch-stdin >"$SIM_OUT" 2>"$log" < <(sleep infinity) &
  SIM_PID=$!
  trap 'kill $SIM_PID 2>/dev/null || true; rm -f "$SIM_OUT"' EXIT
  for _ in $(seq 1 100); do
    grep -q SIM_READY "$SIM_OUT" && break
    sleep 0.1
  done
  PORT=$(sed -n 's/^SIM_READY http=\([0-9]*\).*/\1/p' "$SIM_OUT")
  [[ -n "$PORT" ]] || { echo "The demo operator site did not start; see $log" >&2; exit 1; }
}
