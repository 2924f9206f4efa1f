#!/usr/bin/env bash
# /get_rehamittel end to end: tessaro on a fresh sandbox database on loopback, driven by wrk with
# the POST body and the token, set beside the floor (sandbox_floor_bench: the same lookup
# in-process, through the handler, sql::run and the sandbox driver, without HTTP).
# The one-connection latency is measured twice: client and service on any processor, and the
# client on the service's processor (then no request waits for an idle processor to wake up, which
# on virtual machines costs more than a lookup's worth; the loopback round trip of GET /version is
# printed for both). The floor also runs with two threads in one process: the rate that eight
# connections on two processors could reach at best.
# Besides times and rates it counts, per request and beside the floor's per lookup, what varies
# little between runs on a shared machine: CPU time, system calls by kind (strace over COUNT
# requests) and instructions (callgrind over COUNT requests, when valgrind is installed).
#
#   make bench && bench/get_rehamittel.sh
#
# Environment: BUILD (the build directory, default build-bench), DURATION (per wrk run, default
# 10s), CONNECTIONS (for the throughput run, default 8), THREADS (wrk threads, default 1), COUNT
# (requests and lookups counted under strace and callgrind, default 300), CALLGRIND (0: skip the
# instruction counts).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$root/build-bench}"
# shellcheck source=bench/sandbox_service.sh
source "$root/bench/sandbox_service.sh"
duration="${DURATION:-10s}"
connections="${CONNECTIONS:-8}"
threads="${THREADS:-1}"
all_processors="0-$(($(nproc) - 1))"
count="${COUNT:-300}"
program="$build/tessaro"
driver="$build/sandbox/libtessaro_sandbox_odbc.so"
floor="$build/bench/sandbox_floor_bench"

for needed in "$program" "$driver" "$floor"; do
  [ -x "$needed" ] || [ -f "$needed" ] || { echo "$0: $needed is missing: run make bench first" >&2; exit 1; }
done
for tool in wrk h2load strace taskset; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
callgrind=0
if [ "${CALLGRIND:-1}" != 0 ] && command -v valgrind >/dev/null; then callgrind=1; fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tessaro-bench-XXXXXX")"
pid=""
tracer=""
cleanup() {
  if [ -n "$tracer" ]; then kill "$tracer" 2>/dev/null || true; wait "$tracer" 2>/dev/null || true; fi
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

pick_free_port
token="bench-$(openssl rand -hex 16)"
write_sandbox_service "$work" "$driver" "$port" "$token"

# Register number 815001: aid 4703, one statement per request.
body='{"number":"815001","search_reha_nr":false,"search_register_number":true,"search_inventory_number":false}'
url="http://127.0.0.1:$port/get_rehamittel"

# Starts the service (under the command given, if any) and checks its answer.
start() {
  (cd "$work" && exec "$@" "$program" >"$work/output.txt" 2>&1) &
  pid=$!
  for _ in $(seq 1 600); do
    curl -s -o /dev/null "http://127.0.0.1:$port/version" && break
    sleep 0.05
  done
  answer="$(curl -sS -H "Authorization: Bearer $token" --data-binary "$body" "$url")"
  case "$answer" in
    '{"success":true,"message":null,"data":{"reha_nr":4703,'*) ;;
    *) echo "$0: unexpected answer: $answer" >&2; cat "$work/output.txt" >&2; exit 1 ;;
  esac
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }
printf '%s' "$body" >"$work/body"
# Exactly $count requests on one connection; fails unless every one succeeds.
requests() {
  local summary
  summary="$(h2load --h1 -n "$count" -c 1 -d "$work/body" -H "Authorization: Bearer $token" "$url")"
  grep -q "^status codes: $count 2xx" <<<"$summary" || { echo "$0: failed requests: $summary" >&2; exit 1; }
}
# The service's CPU time so far in clock ticks: user, system.
cpu_ticks() { awk '{ print $14, $15 }' "/proc/$pid/stat"; }
# "name calls" per line from a strace -c summary.
syscall_counts() { awk '$NF ~ /^[a-z_0-9]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" { print $NF, $4 }' "$1"; }
# The total instruction count of a callgrind output file.
instructions() { callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'; }

start

cat > "$work/post.lua" <<EOF
wrk.method = "POST"
wrk.body = '$body'
wrk.headers["Authorization"] = "Bearer $token"
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %d %d %.1f %d %d %d\n", summary.requests, summary.duration, latency.mean,
    latency:percentile(50), latency:percentile(99), e.connect + e.read + e.write + e.status + e.timeout))
end
EOF

# One wrk run with $1 threads and $2 connections (on processors $3, default all): prints
# "requests/s mean_us p50_us p99_us requests" and fails on any error or non-2xx answer.
measure() {
  local result
  result="$(taskset -c "${3:-$all_processors}" wrk -t"$1" -c"$2" -d"$duration" -s "$work/post.lua" "$url" | grep '^RESULT')"
  read -r _ requests micros mean p50 p99 errors <<<"$result"
  if [ "$errors" -ne 0 ]; then echo "$0: $errors failed requests" >&2; exit 1; fi
  awk -v n="$requests" -v us="$micros" -v mean="$mean" -v p50="$p50" -v p99="$p99" \
    'BEGIN { printf "%.0f %.1f %d %d %d\n", n / (us / 1e6), mean, p50, p99, n }'
}

echo "warming up ..."
wrk -t1 -c1 -d2s -s "$work/post.lua" "$url" >/dev/null
read -r user0 system0 <<<"$(cpu_ticks)"
serial="$(measure 1 1)"
read -r user1 system1 <<<"$(cpu_ticks)"
read -r serial_rate serial_mean serial_p50 serial_p99 serial_requests <<<"$serial"
read -r rate mean p50 p99 parallel_requests <<<"$(measure "$threads" "$connections")"
read -r user2 system2 <<<"$(cpu_ticks)"
# CPU per request in microseconds, "user system": 1 connection, then $connections.
per_request() {
  awk -v u="$1" -v s="$2" -v n="$3" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.0f %.0f", u / hz * 1e6 / n, s / hz * 1e6 / n }'
}
cpu_serial="$(per_request $((user1 - user0)) $((system1 - system0)) "$serial_requests")"
cpu_parallel="$(per_request $((user2 - user1)) $((system2 - system1)) "$parallel_requests")"

# The client on the service's processor (the service's threads moved to the first one), and the
# loopback round trip of GET /version there and from the other processor.
taskset -a -p -c 0 "$pid" >/dev/null
read -r near_rate near_mean near_p50 _ _ <<<"$(measure 1 1 0)"
version_mean() {
  taskset -c "$1" wrk -t1 -c1 -d2s "http://127.0.0.1:$port/version" |
    awk '$1 == "Latency" { v = $2; if (v ~ /ms$/) { sub("ms", "", v); v *= 1000 } else sub("us", "", v); print v }'
}
version_near="$(version_mean 0)"
version_far="$(version_mean "$(($(nproc) - 1))")"
taskset -a -p -c "$all_processors" "$pid" >/dev/null

echo "counting system calls over $count requests ..."
strace -f -c -o "$work/strace.txt" -p "$pid" 2>/dev/null &
tracer=$!
sleep 1
requests
kill -INT "$tracer" 2>/dev/null || true; wait "$tracer" 2>/dev/null || true; tracer=""
[ -s "$work/strace.txt" ] || { echo "$0: strace could not attach to the service" >&2; exit 1; }
syscall_counts "$work/strace.txt" >"$work/service.calls"
stop

# The floor's system calls per lookup: $count + 1 lookups less 1 (start-up and the first lookup).
strace -c -o "$work/floor1.txt" "$floor" --lookups=1 >/dev/null
strace -c -o "$work/floorn.txt" "$floor" --lookups=$((count + 1)) >/dev/null
syscall_counts "$work/floor1.txt" >"$work/floor1.calls"
syscall_counts "$work/floorn.txt" >"$work/floorn.calls"

service_instructions=""
floor_instructions=""
if [ "$callgrind" = 1 ]; then
  echo "counting instructions over $count requests (callgrind) ..."
  "$root/scripts/sandbox-db" "$work/sandbox.db"
  rm -rf "$work/logs"
  start valgrind --tool=callgrind --callgrind-out-file="$work/service.cg" --dump-instr=no
  h2load --h1 -n 20 -c 1 -d "$work/body" -H "Authorization: Bearer $token" "$url" >/dev/null
  callgrind_control -z "$pid" >/dev/null 2>&1
  requests
  callgrind_control -d "$pid" >/dev/null 2>&1
  service_instructions="$(instructions "$work/service.cg.1")"
  stop
  valgrind --tool=callgrind --callgrind-out-file="$work/floor1.cg" "$floor" --lookups=1 >/dev/null 2>&1
  valgrind --tool=callgrind --callgrind-out-file="$work/floorn.cg" "$floor" --lookups=$((count + 1)) >/dev/null 2>&1
  floor_instructions="$(($(instructions "$work/floorn.cg") - $(instructions "$work/floor1.cg")))"
fi

# The floor: mean real time per lookup in microseconds (CSV: name,iterations,real_time,cpu_time,...).
floor_csv="$("$floor" --benchmark_format=csv --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null)"
floor_us="$(awk -F, '$1 ~ /get_rehamittel_lookup_mean/ { print $3 }' <<<"$floor_csv")"
floor_median_us="$(awk -F, '$1 ~ /get_rehamittel_lookup_median/ { print $3 }' <<<"$floor_csv")"
floor_cpu_us="$(awk -F, '$1 ~ /get_rehamittel_lookup_mean/ { print $4 }' <<<"$floor_csv")"
floor_two_rate="$(awk -F, '$1 ~ /get_rehamittel_lookup.*threads:2_mean/ { print $7 }' <<<"$floor_csv")"
connect_us="$(awk -F, '$1 ~ /connect_only_mean/ { print $3 }' <<<"$floor_csv")"
[ -n "$floor_us" ] || { echo "$0: sandbox_floor_bench gave no result: $floor_csv" >&2; exit 1; }

awk -v sr="$serial_rate" -v sm="$serial_mean" -v s50="$serial_p50" -v s99="$serial_p99" \
    -v r="$rate" -v m="$mean" -v p50="$p50" -v p99="$p99" -v c="$connections" \
    -v f="$floor_us" -v fc="$floor_cpu_us" -v fm="$floor_median_us" -v k="$connect_us" -v cores="$(nproc)" \
    -v nr="$near_rate" -v nm="$near_mean" -v n50="$near_p50" -v vn="$version_near" -v vf="$version_far" \
    -v f2="$floor_two_rate" \
    -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
  printf "\n/get_rehamittel (register number 815001, one lookup statement); %d logical processors, load %s\n", cores, load
  printf "  end to end, 1 connection:   %8.0f requests/s   mean %8.1f us   p50 %6d us   p99 %6d us\n", sr, sm, s50, s99
  printf "    client on its processor:  %8.0f requests/s   mean %8.1f us   p50 %6d us\n", nr, nm, n50
  printf "  end to end, %d connections: %8.0f requests/s   mean %8.1f us   p50 %6d us   p99 %6d us\n", c, r, m, p50, p99
  printf "  floor, in-process lookup:   %8.0f lookups/s    mean %8.1f us   CPU %.1f us (connect and close alone: %.1f us)\n", 1e6 / f, f, fc, k
  printf "    two threads, one process: %8.0f lookups/s    (%.2f the rate of one)\n", f2, f2 / (1e6 / f)
  printf "  loopback round trip of GET /version, 1 connection: %.1f us with the client on the same processor, %.1f us on another\n", vn, vf
  printf "  ratio end to end / floor:   %.2f (1 connection, mean latency), %.2f (client on its processor), %.2f (p50 / median of the floor runs)\n", sm / f, nm / f, s50 / fm
  printf "  throughput / floor rate:    %.2f (%d connections; the floor with two threads: %.2f)\n", r / (1e6 / f), c, f2 / (1e6 / f)
}'
read -r serial_user serial_system <<<"$cpu_serial"
read -r parallel_user parallel_system <<<"$cpu_parallel"
read -r floor_user floor_system <<<"$("$floor" --lookups=1000 | awk '{ print $4, $6 }')"
echo "  CPU per request (us):       service $((serial_user + serial_system)) (user $serial_user, system $serial_system;" \
  "$connections connections: $((parallel_user + parallel_system))), floor $(awk -v u="$floor_user" -v s="$floor_system" \
  'BEGIN { printf "%.0f (user %.0f, system %.0f)", u + s, u, s }') per lookup"
if [ -n "$service_instructions" ]; then
  awk -v s="$service_instructions" -v f="$floor_instructions" -v n="$count" 'BEGIN {
    printf "  instructions per request:   service %.0f, floor %.0f per lookup (%.2f; callgrind, %d requests)\n",
      s / n, f / n, s / f, n }'
fi
# System calls per request by kind, the service beside the floor, most frequent first.
awk -v n="$count" '
  FILENAME ~ /service\.calls$/ { service[$1] = $2; names[$1] = 1 }
  FILENAME ~ /floorn\.calls$/ { floor[$1] += $2; names[$1] = 1 }
  FILENAME ~ /floor1\.calls$/ { floor[$1] -= $2; names[$1] = 1 }
  END { for (name in names) printf "%s %.2f %.2f\n", name, service[name] / n, floor[name] / n }' \
  "$work/service.calls" "$work/floorn.calls" "$work/floor1.calls" >"$work/calls"
awk -v n="$count" '{ s += $2; f += $3 } END {
  printf "  system calls per request:   service %.1f, floor %.1f per lookup (strace, %d requests)\n", s, f, n }' "$work/calls"
sort -k2,2nr -k3,3nr "$work/calls" |
  awk '$2 >= 0.05 || $3 >= 0.05 { printf "    %-16s service %5.1f   floor %5.1f\n", $1, $2, $3 }'
