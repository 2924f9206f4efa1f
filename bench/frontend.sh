#!/usr/bin/env bash
# The front end under load, side by side with nginx: GET /version with a valid bearer token, over
# HTTP/1.1 (wrk, keep-alive), HTTP/1.1 over TLS (wrk), h2c and h2 over TLS (h2load), against
# tessaro and against nginx answering the same fixed text after the same token check.
#
#   bench/frontend.sh            uses build-bench/tessaro (built here in Release if missing)
#   TESSARO=path/to/tessaro DURATION=20 bench/frontend.sh
#   PARTS="counts memory" bench/frontend.sh     only some of the parts (load counts memory uploads)
#   SERVER_CPU=2 LOAD_CPU=3 SERVER_CPUS=0-3 bench/frontend.sh   the processors to pin to
#   PROTOCOLS="http1 h2" bench/frontend.sh       only some protocols in the load part
#
# Load: both servers run on loopback, pinned to the same logical processor (SERVER_CPU; tessaro
# then runs one I/O thread, nginx one worker process), the load generator on another (LOAD_CPU),
# alternating in one run. The figure that tells the servers apart is the CPU time each spends per
# request: utime+stime from /proc/PID/stat over the run, divided by the requests answered. It
# varies by a quarter between runs on a shared machine; the counts below do not.
# Peak RSS is VmHWM (summed over nginx's processes).
#
# Counts: for GET /version on open keep-alive HTTP/1.1 connections (plain and TLS), the user-space
# instructions per request (valgrind --tool=callgrind) over COUNT_REQUESTS requests on
# COUNT_CONNECTIONS connections (h2load --h1), minus a run of one request per connection, so that
# connecting and handshakes do not count; and the system calls per request at full speed: perf
# stat counting the raw_syscalls:sys_enter tracepoint (and one tracepoint per call named in
# SYSCALLS) of the server, pinned as in the load part, over COUNT_SECONDS of wrk with CONNECTIONS
# connections. Where perf cannot count tracepoints here, strace -f -c counts them over
# COUNT_REQUESTS requests instead, and says so; strace slows the server down, which lets requests
# queue up: its figures are lower than at full speed (fewer reads that find the socket empty, more
# events per epoll_wait).
#
# Memory: RSS (VmRSS) of the idle server after its start, and with IDLE_CONNECTIONS keep-alive
# connections that have each made one request and then stay open (bench/idle_clients.py); their
# difference per connection.
set -euo pipefail
cd "$(dirname "$0")/.."

DURATION=${DURATION:-10}           # seconds per run
ROUNDS=${ROUNDS:-3}                # runs per server and protocol (medians are shown)
CONNECTIONS=${CONNECTIONS:-64}     # HTTP/1.1 keep-alive connections (wrk)
H2_CLIENTS=${H2_CLIENTS:-8}        # HTTP/2 connections (h2load)
H2_STREAMS=${H2_STREAMS:-8}        # concurrent streams per HTTP/2 connection
TOKEN=bench-token-0123456789abcdefghijklmnopqrstuvwxyz

PARTS=${PARTS:-load counts memory uploads}
SERVER_CPU=${SERVER_CPU:-0}         # the servers run here
LOAD_CPU=${LOAD_CPU:-1}             # the load generators run here
COUNT_REQUESTS=${COUNT_REQUESTS:-5000}
COUNT_SECONDS=${COUNT_SECONDS:-5}
SYSCALLS=${SYSCALLS:-"read recvfrom write writev sendto sendmsg epoll_wait epoll_ctl futex timerfd_settime"}
COUNT_CONNECTIONS=${COUNT_CONNECTIONS:-8}
IDLE_CONNECTIONS=${IDLE_CONNECTIONS:-5000}
UPLOADS=${UPLOADS:-4}
UPLOAD_MIB=${UPLOAD_MIB:-30}
SERVER_CPUS=${SERVER_CPUS:-0-$(( $(nproc) - 1 ))}  # where tessaro runs for the memory and upload parts

for tool in wrk h2load nginx openssl taskset; do
  command -v "$tool" >/dev/null || { echo "frontend.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
part() { [[ " $PARTS " == *" $1 "* ]]; }
if part counts; then
  for tool in valgrind callgrind_control; do
    command -v "$tool" >/dev/null || { echo "frontend.sh: $tool is missing (apt-get install valgrind)" >&2; exit 1; }
  done
  if command -v perf >/dev/null && perf stat -e raw_syscalls:sys_enter true >/dev/null 2>&1; then
    syscall_counter=perf
  else
    syscall_counter=strace
    command -v strace >/dev/null || { echo "frontend.sh: perf cannot count system calls here and strace is missing" >&2; exit 1; }
  fi
fi
if [ "$(nproc)" -lt 2 ]; then SERVER_CPU=0; LOAD_CPU=0; fi
on_load_cpu() { taskset -c "$LOAD_CPU" "$@"; }

if [ -z "${TESSARO:-}" ]; then
  TESSARO=build-bench/tessaro
  if [ ! -x "$TESSARO" ]; then
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSARO_TESTS=OFF >/dev/null
    cmake --build build-bench -j "$(nproc)" --target tessaro tessaro_sandbox_odbc >/dev/null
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

wait_port() {  # up to 60 s (valgrind starts slowly)
  for _ in $(seq 1 1200); do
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

start_tessaro() {  # $1: tls or plain, then the command that runs the program ("" for none); sets port
  local dir="$work/tessaro" mode=$1; shift
  rm -rf "$dir"; mkdir -p "$dir"
  port=$(free_port)
  printf '{"db_driver_name":null,"db_ip":"localhost","db_port":"5000","db_name":"bench","db_user":"","db_pw":"","rest_ip":"127.0.0.1","rest_port":"%s","token":"%s"}' \
    "$port" "$TOKEN" >"$dir/config.json"
  if [ "$mode" = tls ]; then cp "$work/cert.pem" "$work/key.pem" "$dir/"; fi
  (cd "$dir" && exec "$@" "$TESSARO" >"$dir/output.txt" 2>&1) &
  server_pid=$!
  wait_port "$port"
}

start_nginx() {  # the command that runs nginx ("" for none; it must exec nginx), then nginx's own -g directives; sets the ports h1, h2c, tls
  local dir="$work/nginx" runner=$1; shift
  rm -rf "$dir"; mkdir -p "$dir"
  cp "$work/cert.pem" "$work/key.pem" "$dir/"
  h1=$(free_port); h2c=$(free_port); tls=$(free_port)
  sed -e "s|@DIR@|$dir|g" -e "s|@TOKEN@|$TOKEN|g" -e "s|@H1_PORT@|$h1|g" -e "s|@H2C_PORT@|$h2c|g" \
    -e "s|@TLS_PORT@|$tls|g" -e "s|@CONNECTIONS@|$((IDLE_CONNECTIONS + 1024))|g" bench/nginx.conf.in >"$dir/nginx.conf"
  $runner nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" -g "daemon off; $*" &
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
    on_load_cpu wrk -t1 -c"$CONNECTIONS" -d1s -H "Authorization: Bearer $TOKEN" "$url" >/dev/null
  else
    on_load_cpu h2load -t1 -c"$H2_CLIENTS" -m"$H2_STREAMS" -D 1 -H "authorization: Bearer $TOKEN" "$url" >/dev/null
  fi
  before=$(cpu_ticks "$server_pid")
  if [ "$tool" = wrk ]; then
    on_load_cpu wrk -t1 -c"$CONNECTIONS" -d"${DURATION}s" --latency -H "Authorization: Bearer $TOKEN" "$url" >"$out"
  else
    rm -f "$log"
    on_load_cpu h2load -t1 -c"$H2_CLIENTS" -m"$H2_STREAMS" -D "$DURATION" -H "authorization: Bearer $TOKEN" \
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

printf '%s\n' "tessaro: $TESSARO" "$(nproc) logical processors; servers on processor $SERVER_CPU, load generators on processor $LOAD_CPU"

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

urls() {  # $1: protocol; sets nginx_url (after start_nginx) and scheme, mode (for tessaro)
  case $1 in
    http1) nginx_url="http://127.0.0.1:$h1/version" ;;
    https1 | h2) nginx_url="https://127.0.0.1:$tls/version" ;;
    h2c) nginx_url="http://127.0.0.1:$h2c/version" ;;
  esac
  mode=plain; scheme=http
  if [ "$1" = https1 ] || [ "$1" = h2 ]; then mode=tls; scheme=https; fi
}

if part load; then
  echo
  echo "load: median of $ROUNDS runs of ${DURATION}s; wrk $CONNECTIONS connections; h2load $H2_CLIENTS connections x $H2_STREAMS streams"
  printf '%-10s %-8s %12s %9s %9s %14s %12s\n' protocol server "requests/s" "p50 ms" "p99 ms" "CPU us/req" "peak RSS MiB"
  read -r -a protocols <<<"${PROTOCOLS:-http1 https1 h2c h2}"
  declare -A tool=([http1]=wrk [https1]=wrk [h2c]=h2load [h2]=h2load)
  for protocol in "${protocols[@]}"; do
    nginx_runs=""; tessaro_runs=""
    for _ in $(seq 1 "$ROUNDS"); do
      start_nginx "taskset -c $SERVER_CPU"
      urls "$protocol"
      measure "${tool[$protocol]}" "$nginx_url"
      nginx_runs+="$rate $p50 $p99 $cpu_us $rss_mib"$'\n'
      stop_server

      start_tessaro "$mode" taskset -c "$SERVER_CPU"
      measure "${tool[$protocol]}" "$scheme://127.0.0.1:$port/version"
      tessaro_runs+="$rate $p50 $p99 $cpu_us $rss_mib"$'\n'
      stop_server
    done
    report "$protocol" "$(medians "${nginx_runs%$'\n'}")" "$(medians "${tessaro_runs%$'\n'}")"
  done
fi

# COUNT_CONNECTIONS HTTP/1.1 connections to $1 that make $2 requests in all.
count_load() {
  on_load_cpu h2load --h1 -t1 -c"$COUNT_CONNECTIONS" -n "$2" -H "authorization: Bearer $TOKEN" "$1" >"$work/count.txt"
  if ! grep -q "status codes: $2 2xx" "$work/count.txt"; then
    echo "frontend.sh: failed requests from $1" >&2; cat "$work/count.txt" >&2; exit 1
  fi
}

# Instructions per request of the server running under callgrind at $1 (two dumps: one request per
# connection, then COUNT_REQUESTS; their difference is requests on open connections only).
callgrind_per_request() {
  local url=$1 out=$2 first second
  count_load "$url" 200
  callgrind_control -z "$server_pid" >/dev/null 2>&1
  count_load "$url" "$COUNT_CONNECTIONS"
  callgrind_control -d "$server_pid" >/dev/null 2>&1
  count_load "$url" "$COUNT_REQUESTS"
  callgrind_control -d "$server_pid" >/dev/null 2>&1
  for _ in $(seq 1 100); do [ -s "$out.2" ] && break; sleep 0.1; done
  first=$(awk '/^summary:/ { print $2 }' "$out.1")
  second=$(awk '/^summary:/ { print $2 }' "$out.2")
  awk -v a="$first" -v b="$second" -v n=$((COUNT_REQUESTS - COUNT_CONNECTIONS)) 'BEGIN { printf "%.0f", (b - a) / n }'
}

# System calls per request of the server at $1 (strace -f -c, the same two runs); sets
# calls_per_request and calls_by_name (the calls made at least 0.05 times per request).
strace_per_request() {
  local url=$1 run tracer
  count_load "$url" 200
  for run in 1 2; do
    strace -f -c -p "$server_pid" -o "$work/strace.$run" 2>/dev/null &
    tracer=$!
    sleep 1  # attached to every thread
    if [ $run = 1 ]; then count_load "$url" "$COUNT_CONNECTIONS"; else count_load "$url" "$COUNT_REQUESTS"; fi
    sleep 0.2
    kill -INT "$tracer"; wait "$tracer" || true
  done
  read -r calls_per_request calls_by_name < <(awk -v n=$((COUNT_REQUESTS - COUNT_CONNECTIONS)) '
    # lines: % time, seconds, usecs/call, calls, [errors,] syscall
    /^ *[0-9.]+ +[0-9.]+ +[0-9]+ +[0-9]+/ && $NF != "total" { c[FILENAME == ARGV[1] ? 1 : 2, $NF] += $4; names[$NF] = 1 }
    END {
      total = 0; detail = ""
      for (name in names) { d = (c[2, name] - c[1, name]) / n; total += d; if (d >= 0.05) detail = detail sprintf(" %s %.2f", name, d) }
      printf "%.2f%s\n", total, detail
    }' "$work/strace.1" "$work/strace.2")
}

# System calls per request of the server at $1 at full speed (perf stat over a wrk run); sets
# calls_per_request and calls_by_name (those of SYSCALLS made at least 0.01 times per request).
perf_per_request() {
  local url=$1 events=raw_syscalls:sys_enter name tracing perf_pid
  for tracing in /sys/kernel/tracing /sys/kernel/debug/tracing; do [ -d "$tracing/events/syscalls" ] && break; done
  for name in $SYSCALLS; do
    if [ -d "$tracing/events/syscalls/sys_enter_$name" ]; then events+=",syscalls:sys_enter_$name"; fi
  done
  on_load_cpu wrk -t1 -c"$CONNECTIONS" -d1s -H "Authorization: Bearer $TOKEN" "$url" >/dev/null
  perf stat -x, -e "$events" -p "$(family "$server_pid" | paste -sd, -)" -o "$work/perf.txt" &
  perf_pid=$!
  sleep 0.5
  on_load_cpu wrk -t1 -c"$CONNECTIONS" -d"${COUNT_SECONDS}s" -H "Authorization: Bearer $TOKEN" "$url" >"$work/wrk.txt"
  kill -INT "$perf_pid"; wait "$perf_pid" || true
  local requests
  requests=$(awk '/requests in/ {print $1}' "$work/wrk.txt")
  read -r calls_per_request calls_by_name < <(awk -F, -v n="$requests" '
    $3 == "raw_syscalls:sys_enter" { total = $1 / n }
    $3 ~ /^syscalls:sys_enter_/ { name = $3; sub(/^syscalls:sys_enter_/, "", name); d = $1 / n; if (d >= 0.01) detail = detail sprintf(" %s %.2f", name, d) }
    END { printf "%.2f%s\n", total, detail }' "$work/perf.txt")
}

if part counts; then
  echo
  echo "counts: GET /version on open keep-alive HTTP/1.1 connections, per request: instructions (callgrind) over $COUNT_REQUESTS requests on $COUNT_CONNECTIONS connections, less one per connection;"
  if [ "$syscall_counter" = perf ]; then
    echo "system calls at full speed (perf stat, raw_syscalls:sys_enter) over ${COUNT_SECONDS}s of wrk with $CONNECTIONS connections, servers on processor $SERVER_CPU"
  else
    echo "system calls counted by strace -f -c over the callgrind runs' requests (perf cannot count tracepoints here; strace slows the server, so these are lower than at full speed)"
  fi
  printf '%-10s %-8s %14s %14s  %s\n' protocol server instructions "system calls" "system calls by name"
  for protocol in http1 https1; do
    start_nginx "valgrind --tool=callgrind --log-file=$work/valgrind.log --callgrind-out-file=$work/nginx.callgrind" "master_process off;"
    urls "$protocol"
    nginx_ir=$(callgrind_per_request "$nginx_url" "$work/nginx.callgrind")
    stop_server
    if [ "$syscall_counter" = perf ]; then
      start_nginx "taskset -c $SERVER_CPU"
      urls "$protocol"
      perf_per_request "$nginx_url"
    else
      start_nginx "" "master_process off;"
      urls "$protocol"
      strace_per_request "$nginx_url"
    fi
    printf '%-10s %-8s %14s %14s  %s\n' "$protocol" nginx "$nginx_ir" "$calls_per_request" "$calls_by_name"
    nginx_calls=$calls_per_request
    stop_server

    start_tessaro "$mode" valgrind --tool=callgrind --log-file="$work/valgrind.log" --callgrind-out-file="$work/tessaro.callgrind"
    tessaro_ir=$(callgrind_per_request "$scheme://127.0.0.1:$port/version" "$work/tessaro.callgrind")
    stop_server
    if [ "$syscall_counter" = perf ]; then
      start_tessaro "$mode" taskset -c "$SERVER_CPU"
      perf_per_request "$scheme://127.0.0.1:$port/version"
    else
      start_tessaro "$mode"
      strace_per_request "$scheme://127.0.0.1:$port/version"
    fi
    printf '%-10s %-8s %14s %14s  %s\n' "$protocol" tessaro "$tessaro_ir" "$calls_per_request" "$calls_by_name"
    stop_server
    awk -v l="$protocol" -v a="$nginx_ir" -v b="$tessaro_ir" -v c="$nginx_calls" -v d="$calls_per_request" \
      'BEGIN { printf "%-10s %-8s %14.2f %14.2f\n", l, "ratio", b / a, d / c }'
  done
fi

rss_kib() {
  local total=0 pid
  for pid in $(family "$1"); do total=$((total + $(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"))); done
  echo "$total"
}

# RSS of the server at port $1 when idle, and with IDLE_CONNECTIONS idle keep-alive connections
# ($2: tls or plain); sets idle_mib, loaded_mib.
idle_memory() {
  sleep 1
  idle_mib=$(awk -v k="$(rss_kib "$server_pid")" 'BEGIN { printf "%.1f", k / 1024 }')
  coproc clients { on_load_cpu python3 bench/idle_clients.py "$1" "$IDLE_CONNECTIONS" "$TOKEN" "$2"; }
  local ready=""
  read -r ready <&"${clients[0]}" || true
  if [ "$ready" != ready ]; then echo "frontend.sh: idle connections to port $1 failed" >&2; exit 1; fi
  loaded_mib=$(awk -v k="$(rss_kib "$server_pid")" 'BEGIN { printf "%.1f", k / 1024 }')
  exec {clients[1]}>&-
  wait "$clients_PID" || true
}

if part memory; then
  echo
  echo "memory: RSS idle after the start, and with $IDLE_CONNECTIONS idle keep-alive connections (each made one request); tessaro on processors $SERVER_CPUS (an I/O thread for each), nginx with one worker"
  printf '%-10s %-8s %14s %22s %20s\n' protocol server "idle MiB" "$IDLE_CONNECTIONS connections MiB" "KiB per connection"
  per_connection() { awk -v a="$1" -v b="$2" -v n="$IDLE_CONNECTIONS" 'BEGIN { printf "%.2f", (b - a) * 1024 / n }'; }
  for protocol in http1 https1; do
    start_nginx ""
    urls "$protocol"
    nginx_port=${nginx_url#*127.0.0.1:}
    idle_memory "${nginx_port%%/*}" "$mode"
    nginx_each=$(per_connection "$idle_mib" "$loaded_mib")
    printf '%-10s %-8s %14s %22s %20s\n' "$protocol" nginx "$idle_mib" "$loaded_mib" "$nginx_each"
    stop_server
    start_tessaro "$mode" taskset -c "$SERVER_CPUS"
    idle_memory "$port" "$mode"
    tessaro_each=$(per_connection "$idle_mib" "$loaded_mib")
    printf '%-10s %-8s %14s %22s %20s\n' "$protocol" tessaro "$idle_mib" "$loaded_mib" "$tessaro_each"
    awk -v l="$protocol" -v a="$nginx_each" -v b="$tessaro_each" 'BEGIN { printf "%-10s %-8s %14s %22s %20.2f\n", l, "ratio", "", "", b / a }'
    stop_server
  done
fi

# Uploads: UPLOADS requests to /files/upload at once, each UPLOAD_MIB MiB of content (its base64
# text in the JSON body), over HTTP/1.1 on a fresh sandbox database. The service's peak RSS above
# its RSS before them (VmHWM after clear_refs) beside the content they carry together, and its RSS
# a moment after the last answer beside the one before. nginx has no counterpart (it does not
# decode the body).
if part uploads; then
  driver=${SANDBOX_DRIVER:-$(dirname "$TESSARO")/sandbox/libtessaro_sandbox_odbc.so}
  [ -f "$driver" ] || { echo "frontend.sh: the sandbox driver $driver is missing (make bench)" >&2; exit 1; }
  dir="$work/uploads"; rm -rf "$dir"; mkdir -p "$dir"
  port=$(free_port)
  "$PWD/scripts/sandbox-db" "$dir/sandbox.db"
  printf '{"db_driver_name":"%s","db_ip":"localhost","db_port":"5000","db_name":"%s","db_user":"sa","db_pw":"","rest_ip":"127.0.0.1","rest_port":"%s","token":"%s"}' \
    "$driver" "$dir/sandbox.db" "$port" "$TOKEN" >"$dir/config.json"
  head -c "$((UPLOAD_MIB << 20))" /dev/urandom >"$work/content.bin"
  { printf '{"identifier":"KUN","int_nr":10001,"employee_number":1,"filename":"gross.bin","description":"Benchmark","base64":"'
    base64 -w0 "$work/content.bin"; printf '"}'; } >"$work/upload.json"
  (cd "$dir" && exec taskset -c "$SERVER_CPUS" "$TESSARO" >"$dir/output.txt" 2>&1) &
  server_pid=$!
  wait_port "$port"
  upload() {
    on_load_cpu curl -sS -o "$work/upload.$1" -w '%{http_code}' -H "Authorization: Bearer $TOKEN" \
      --data-binary "@$work/upload.json" "http://127.0.0.1:$port/files/upload"
  }
  [ "$(upload warm)" = 200 ] || { echo "frontend.sh: upload failed: $(head -c 300 "$work/upload.warm")" >&2; exit 1; }
  sleep 1
  before=$(awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status")
  echo 5 >"/proc/$server_pid/clear_refs"
  for i in $(seq 1 "$UPLOADS"); do upload "$i" >"$work/status.$i" & done
  wait $(jobs -p | grep -v "^$server_pid$") 2>/dev/null || true
  for i in $(seq 1 "$UPLOADS"); do
    [ "$(cat "$work/status.$i")" = 200 ] || { echo "frontend.sh: upload $i failed: $(head -c 300 "$work/upload.$i")" >&2; exit 1; }
  done
  peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$server_pid/status")
  sleep 1
  after=$(awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status")
  stop_server
  echo
  echo "uploads: $UPLOADS x /files/upload of $UPLOAD_MIB MiB at once (HTTP/1.1, body $(( $(stat -c %s "$work/upload.json") >> 20 )) MiB each); tessaro on processors $SERVER_CPUS"
  awk -v b="$before" -v p="$peak" -v a="$after" -v n="$UPLOADS" -v m="$UPLOAD_MIB" 'BEGIN {
    content = n * m
    printf "  RSS before %.1f MiB; peak %.1f MiB above it = %.2f x the content (%d MiB); %.1f MiB after (%+.1f MiB)\n",
      b / 1024, (p - b) / 1024, (p - b) / 1024 / content, content, a / 1024, (a - b) / 1024 }'
fi
