#!/usr/bin/env bash
# The information page of 1310 accounts served by the program's web server, next to nginx
# serving the same bytes as a static file, in the same run: wrk with keep-alive against
# each, requests per second and their ratio. Both run as one process with one thread.
# Usage: bench/bench_infoserver.sh [build folder]   (DURATION=seconds, CONNECTIONS=n)
# Needs wrk, nginx and curl (Debian packages wrk, nginx-light, curl); exits 77 without the first two.
set -euo pipefail

BUILD=${1:-build}
DURATION=${DURATION:-10}
CONNECTIONS=${CONNECTIONS:-16}
PROGRAM="$BUILD/bench/bench_infoserver"

for tool in wrk nginx; do
  if ! command -v "$tool" >/dev/null && [[ ! -x /usr/sbin/$tool ]]; then
    echo "$tool is not installed" >&2
    exit 77
  fi
done
[[ -x "$PROGRAM" ]] || { echo "build the target bench_infoserver first ($PROGRAM)" >&2; exit 2; }
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
PORT_SDM=$(free_port)
PORT_NGINX=$(free_port)
mkdir -p "$tmp/www/bench"

"$PROGRAM" "$PORT_SDM" "$tmp/www/bench/index.html" >"$tmp/sdm.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q listening "$tmp/sdm.log" && break; sleep 0.1; done
grep -q listening "$tmp/sdm.log" || { cat "$tmp/sdm.log" >&2; exit 1; }

cat >"$tmp/nginx.conf" <<CONF
daemon off;
master_process off;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 10000000;
  client_body_temp_path $tmp/body;
  proxy_temp_path $tmp/proxy;
  fastcgi_temp_path $tmp/fastcgi;
  uwsgi_temp_path $tmp/uwsgi;
  scgi_temp_path $tmp/scgi;
  default_type text/html;
  server {
    listen 127.0.0.1:$PORT_NGINX;
    root $tmp/www;
    index index.html;
  }
}
CONF
"$NGINX" -p "$tmp" -c "$tmp/nginx.conf" &
pids+=($!)
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$PORT_NGINX/bench/" 2>/dev/null && break; sleep 0.1; done

# Same bytes from both, so the comparison is fair.
size_sdm=$(curl -s "http://127.0.0.1:$PORT_SDM/bench/" | wc -c)
size_nginx=$(curl -s "http://127.0.0.1:$PORT_NGINX/bench/" | wc -c)
grep "page built" "$tmp/sdm.log"
echo "page: $size_sdm bytes (nginx: $size_nginx bytes), $CONNECTIONS keep-alive connections, ${DURATION}s each"
[[ "$size_sdm" == "$size_nginx" && "$size_sdm" -gt 100000 ]] || { echo "the two pages differ" >&2; exit 1; }

rps() { wrk -t2 -c"$CONNECTIONS" -d"${DURATION}s" "$1" | awk '/Requests\/sec/ {print $2}'; }
wrk -t1 -c4 -d1s "http://127.0.0.1:$PORT_SDM/bench/" >/dev/null   # warm-up
wrk -t1 -c4 -d1s "http://127.0.0.1:$PORT_NGINX/bench/" >/dev/null
sdm=$(rps "http://127.0.0.1:$PORT_SDM/bench/")
ref=$(rps "http://127.0.0.1:$PORT_NGINX/bench/")
echo "info server: $sdm requests/s"
echo "nginx:       $ref requests/s"
awk -v a="$sdm" -v b="$ref" 'BEGIN { r = a / b; printf "ratio:       %.2f (target: at least 0.50)\n", r; exit !(r >= 0.5) }'
