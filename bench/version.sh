#!/usr/bin/env bash
# Load on GET /version with a valid token: HTTP/1.1 keep-alive, 64 connections (wrk).
# Prints requests/s, p99 latency and the server's CPU time per request (utime+stime / requests).
#   bench/version.sh [seconds]        (builds build/tessaro with `make` first)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
make -s build >/dev/null
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
token=benchtoken
printf '{"db_driver_name":null,"db_ip":"localhost","db_port":"5000","db_name":"x","db_user":"","db_pw":"","rest_ip":"127.0.0.1","rest_port":"%s","token":"%s"}' "$port" "$token" > "$dir/config.json"
(cd "$dir" && exec "$OLDPWD/build/tessaro") & pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/version" && break; sleep 0.05; done

cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(cpu)
out=$(wrk -t2 -c64 -d"${seconds}s" --latency -H "Authorization: Bearer $token" "http://127.0.0.1:$port/version")
after=$(cpu)
ticks=$(getconf CLK_TCK)
requests=$(echo "$out" | awk '/requests in/ {print $1}')
rps=$(echo "$out" | awk '/Requests\/sec/ {print $2}')
p99=$(echo "$out" | awk '$1 == "99%" {print $2}')
rss=$(awk '/VmHWM/ {print $2 " " $3}' "/proc/$pid/status")
cpu_us=$(awk -v t=$((after - before)) -v hz="$ticks" -v n="$requests" 'BEGIN {printf "%.1f", t / hz * 1e6 / n}')
echo "GET /version, HTTP/1.1, 64 connections, ${seconds}s"
echo "requests/s: $rps   p99: $p99   server CPU per request: ${cpu_us} µs   peak RSS: $rss"
