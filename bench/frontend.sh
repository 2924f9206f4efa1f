#!/usr/bin/env bash
# The front end under load, side by side with nginx: GET /version with a valid bearer token, over
# HTTP/1.1 (wrk, keep-alive), HTTP/1.1 over TLS (wrk), h2c and h2 over TLS (h2load), against
# tessaro and against nginx answering the same fixed text after the same token check.
#
#   bench/frontend.sh            uses build-bench/tessaro (built here in Release if missing)
#   TESSARO=path/to/tessaro DURATION=20 bench/frontend.sh
#
# Both servers run on loopback on this machine, with two worker threads (tessaro: one I/O thread
# per logical processor) or processes (nginx). On a small machine the load generator saturates
# before either server, so requests/s says little; the figure that tells the servers apart is the
# CPU time each spends per request: utime+stime from /proc/PID/stat over the run, divided by the
# requests answered. Peak RSS is VmHWM (summed over nginx's processes).
set -euo pipefail
cd "$(dirname "$0")/.."

DURATION=${DURATION:-10}           # seconds per run
ROUNDS=${ROUNDS:-3}                # runs per server and protocol (medians are shown)
CONNECTIONS=${CONNECTIONS:-64}     # HTTP/1.1 keep-alive connections (wrk)
H2_CLIENTS=${H2_CLIENTS:-8}        # HTTP/2 connections (h2load)
H2_STREAMS=${H2_STREAMS:-8}        # concurrent streams per HTTP/2 connection
TOKEN=bench-token-0123456789abcdefghijklmnopqrstuvwxyz

for tool in wrk h2load nginx openssl; do
  command -v "$tool" >/dev/null || { echo "frontend.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done

if [ -z "${TESSARO:-}" ]; then
  TESSARO=build-bench/tessaro
  if [ ! -x "$TESSARO" ]; then
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSARO_TESTS=OFF >/dev/null
    cmake --build build-bench -j "$(nproc)" --target tessaro >/dev/null
  fi
fi
TESSARO=$(realpath "$TESSARO")

work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {  # a port on 127.0.0.1 where nothing listens now
  local candidate
  while :; do
    candidate=$((10000 + RANDOM % 20000))  # below the ephemeral ports of outgoing connections
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then echo "$candidate"; return; fi
  done
}

wait_port() {
  for _ in $(seq 1 200); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  echo "frontend.sh: nothing listens on port $1" >&2
  exit 1
}

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=localhost \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

# The process and its children (nginx's workers).
family() { echo "$1"; ps -o pid= --ppid "$1" || true; }
cpu_ticks() {
  local total=0
  for pid in $(family "$1"); do
    # fields 14 and 15 (utime, stime), counted after the command name in parentheses
    total=$((total + $(awk '{sub(/.*\) /, ""); print $12 + $13}' "/proc/$pid/stat")))
  done
  echo "$total"
}
peak_rss_kib() {
  local total=0
  for pid in $(family "$1"); do
    total=$((total + $(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")))
  done
  echo "$total"
}

start_tessaro() {  # $1: tls or plain; sets port
  local dir="$work/tessaro"
  rm -rf "$dir"; mkdir -p "$dir"
  port=$(free_port)
  printf '{"db_driver_name":null,"db_ip":"localhost","db_port":"5000","db_name":"bench","db_user":"","db_pw":"","rest_ip":"127.0.0.1","rest_port":"%s","token":"%s"}' \
    "$port" "$TOKEN" >"$dir/config.json"
  if [ "$1" = tls ]; then cp "$work/cert.pem" "$work/key.pem" "$dir/"; fi
  (cd "$dir" && exec "$TESSARO" >"$dir/output.txt" 2>&1) &
  server_pid=$!
  wait_port "$port"
}

start_nginx() {  # sets the three ports h1, h2c, tls
  local dir="$work/nginx"
  rm -rf "$dir"; mkdir -p "$dir"
  cp "$work/cert.pem" "$work/key.pem" "$dir/"
  h1=$(free_port); h2c=$(free_port); tls=$(free_port)
  sed -e "s|@DIR@|$dir|g" -e "s|@TOKEN@|$TOKEN|g" -e "s|@H1_PORT@|$h1|g" -e "s|@H2C_PORT@|$h2c|g" \
    -e "s|@TLS_PORT@|$tls|g" bench/nginx.conf.in >"$dir/nginx.conf"
  nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" -g 'daemon off;' &
  server_pid=$!
  wait_port "$h1"; wait_port "$h2c"; wait_port "$tls"
}

stop_server() {
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
}

# Converts wrk's "1.23ms" / "456.00us" / "1.02s" to milliseconds.
to_ms() { awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n += 0; else if (v ~ /s$/) n *= 1000; printf "%.3f", n }'; }

# Runs the load on $url against $server_pid; sets: requests rate p50 p99 cpu_us rss_mib.
measure() {  # $1: wrk or h2load, $2: url
  local tool=$1 url=$2 out="$work/out.txt" log="$work/h2load.log" before after
  # warm-up, not measured
  if [ "$tool" = wrk ]; then
    wrk -t1 -c"$CONNECTIONS" -d1s -H "Authorization: Bearer $TOKEN" "$url" >/dev/null
  else
    h2load -t1 -c"$H2_CLIENTS" -m"$H2_STREAMS" -D 1 -H "authorization: Bearer $TOKEN" "$url" >/dev/null
  fi
  before=$(cpu_ticks "$server_pid")
  if [ "$tool" = wrk ]; then
    wrk -t1 -c"$CONNECTIONS" -d"${DURATION}s" --latency -H "Authorization: Bearer $TOKEN" "$url" >"$out"
  else
    rm -f "$log"
    h2load -t1 -c"$H2_CLIENTS" -m"$H2_STREAMS" -D "$DURATION" -H "authorization: Bearer $TOKEN" \
      --log-file="$log" "$url" >"$out"
  fi
  after=$(cpu_ticks "$server_pid")
  if [ "$tool" = wrk ]; then
    if grep -q "Non-2xx" "$out"; then echo "frontend.sh: answers other than 200 from $url" >&2; cat "$out" >&2; exit 1; fi
    requests=$(awk '/requests in/ {print $1}' "$out")
    rate=$(awk '/^Requests\/sec/ {print $2}' "$out")
    p50=$(to_ms "$(awk '$1 == "50%" {print $2}' "$out")")
    p99=$(to_ms "$(awk '$1 == "99%" {print $2}' "$out")")
  else
    local done ok
    read -r done ok < <(awk '/^requests:/ {print $6, $8}' "$out")
    if [ "$done" != "$ok" ] || ! grep -q "status codes: [1-9][0-9]* 2xx, 0 3xx, 0 4xx, 0 5xx" "$out"; then
      echo "frontend.sh: failed requests from $url" >&2; cat "$out" >&2; exit 1
    fi
    requests=$ok
    rate=$(awk '/^finished in/ {print $4}' "$out")
    read -r p50 p99 < <(awk -F'\t' '{print $3}' "$log" | sort -n | awk '{ v[NR] = $1 } END {
      printf "%.3f %.3f\n", v[int(NR * 0.50) + 1] / 1000, v[int(NR * 0.99) + 1] / 1000 }')
  fi
  cpu_us=$(awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v n="$requests" 'BEGIN { printf "%.2f", t / hz * 1e6 / n }')
  rss_mib=$(awk -v k="$(peak_rss_kib "$server_pid")" 'BEGIN { printf "%.1f", k / 1024 }')
}

printf '%s\n' "tessaro: $TESSARO" "load: median of $ROUNDS runs of ${DURATION}s; wrk $CONNECTIONS connections; h2load $H2_CLIENTS connections x $H2_STREAMS streams; $(nproc) logical processors"
printf '%-10s %-8s %12s %9s %9s %14s %12s\n' protocol server "requests/s" "p50 ms" "p99 ms" "CPU us/req" "peak RSS MiB"

report() {  # $1: label, $2: nginx figures, $3: tessaro figures
  local n=($2) t=($3)
  printf '%-10s %-8s %12s %9s %9s %14s %12s\n' "$1" nginx "${n[0]}" "${n[1]}" "${n[2]}" "${n[3]}" "${n[4]}"
  printf '%-10s %-8s %12s %9s %9s %14s %12s\n' "$1" tessaro "${t[0]}" "${t[1]}" "${t[2]}" "${t[3]}" "${t[4]}"
  awk -v l="$1" -v n="$2" -v t="$3" 'BEGIN { split(n, a, " "); split(t, b, " ");
    printf "%-10s %-8s %12.2f %9.2f %9.2f %14.2f %12.2f\n", l, "ratio", b[1] / a[1], b[2] / a[2], b[3] / a[3], b[4] / a[4], b[5] / a[5] }'
}

# Medians over ROUNDS alternating runs, so that other load on the machine hits both servers alike.
median() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
medians() {  # the per-column medians of lines of five figures
  local column out=""
  for column in 1 2 3 4 5; do out+="$(awk -v c=$column '{ print $c }' <<<"$1" | median) "; done
  echo "$out"
}

protocols=(http1 https1 h2c h2)
declare -A tool=([http1]=wrk [https1]=wrk [h2c]=h2load [h2]=h2load)
for protocol in "${protocols[@]}"; do
  nginx_runs=""; tessaro_runs=""
  for _ in $(seq 1 "$ROUNDS"); do
    start_nginx
    case $protocol in
      http1) url="http://127.0.0.1:$h1/version" ;;
      https1) url="https://127.0.0.1:$tls/version" ;;
      h2c) url="http://127.0.0.1:$h2c/version" ;;
      h2) url="https://127.0.0.1:$tls/version" ;;
    esac
    measure "${tool[$protocol]}" "$url"
    nginx_runs+="$rate $p50 $p99 $cpu_us $rss_mib"$'\n'
    stop_server

    mode=plain; scheme=http
    if [ "$protocol" = https1 ] || [ "$protocol" = h2 ]; then mode=tls; scheme=https; fi
    start_tessaro "$mode"
    measure "${tool[$protocol]}" "$scheme://127.0.0.1:$port/version"
    tessaro_runs+="$rate $p50 $p99 $cpu_us $rss_mib"$'\n'
    stop_server
  done
  report "$protocol" "$(medians "${nginx_runs%$'\n'}")" "$(medians "${tessaro_runs%$'\n'}")"
done
