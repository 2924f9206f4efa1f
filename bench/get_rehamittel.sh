#!/usr/bin/env bash
# /get_rehamittel end to end: tessaro on a fresh sandbox database on loopback, driven by wrk with
# the POST body and the token, set beside the floor (sandbox_floor_bench: the same lookup
# in-process, through the handler, sql::run and the sandbox driver, without HTTP).
#
#   make bench && bench/get_rehamittel.sh
#
# Environment: BUILD (the build directory, default build-bench), DURATION (per wrk run, default
# 10s), CONNECTIONS (for the throughput run, default 8), THREADS (wrk threads, default 1).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$root/build-bench}"
duration="${DURATION:-10s}"
connections="${CONNECTIONS:-8}"
threads="${THREADS:-1}"
program="$build/tessaro"
driver="$build/sandbox/libtessaro_sandbox_odbc.so"
floor="$build/bench/sandbox_floor_bench"

for needed in "$program" "$driver" "$floor"; do
  [ -x "$needed" ] || [ -f "$needed" ] || { echo "$0: $needed is missing: run make bench first" >&2; exit 1; }
done
command -v wrk >/dev/null || { echo "$0: wrk is missing (scripts/install-deps)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tessaro-bench-XXXXXX")"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A port on loopback that nothing listens on now.
port=""
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 20000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "$0: no free port found" >&2; exit 1; }
token="bench-$(openssl rand -hex 16)"
"$root/scripts/sandbox-db" "$work/sandbox.db"
cat > "$work/config.json" <<EOF
{"db_driver_name":"$driver","db_ip":"localhost","db_port":"5000","db_name":"$work/sandbox.db","db_user":"sa",
 "db_pw":"","rest_ip":"127.0.0.1","rest_port":"$port","token":"$token"}
EOF

# Register number 815001: aid 4703, one statement per request.
body='{"number":"815001","search_reha_nr":false,"search_register_number":true,"search_inventory_number":false}'
url="http://127.0.0.1:$port/get_rehamittel"

(cd "$work" && exec "$program" >"$work/output.txt" 2>&1) &
pid=$!
for _ in $(seq 1 200); do
  curl -s -o /dev/null "http://127.0.0.1:$port/version" && break
  sleep 0.05
done
answer="$(curl -sS -H "Authorization: Bearer $token" --data-binary "$body" "$url")"
case "$answer" in
  '{"success":true,"message":null,"data":{"reha_nr":4703,'*) ;;
  *) echo "$0: unexpected answer: $answer" >&2; cat "$work/output.txt" >&2; exit 1 ;;
esac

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

# One wrk run: prints "requests/s mean_us p50_us p99_us" and fails on any error or non-2xx answer.
measure() {
  local result
  result="$(wrk -t"$1" -c"$2" -d"$duration" -s "$work/post.lua" "$url" | grep '^RESULT')"
  read -r _ requests micros mean p50 p99 errors <<<"$result"
  if [ "$errors" -ne 0 ]; then echo "$0: $errors failed requests" >&2; exit 1; fi
  awk -v n="$requests" -v us="$micros" -v mean="$mean" -v p50="$p50" -v p99="$p99" \
    'BEGIN { printf "%.0f %.1f %d %d\n", n / (us / 1e6), mean, p50, p99 }'
}

echo "warming up ..."
wrk -t1 -c1 -d2s -s "$work/post.lua" "$url" >/dev/null
read -r serial_rate serial_mean serial_p50 serial_p99 <<<"$(measure 1 1)"
read -r rate mean p50 p99 <<<"$(measure "$threads" "$connections")"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# The floor: mean real time per lookup in microseconds (CSV: name,iterations,real_time,cpu_time,...).
floor_csv="$("$floor" --benchmark_format=csv --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null)"
floor_us="$(awk -F, '$1 ~ /get_rehamittel_lookup_mean/ { print $3 }' <<<"$floor_csv")"
floor_median_us="$(awk -F, '$1 ~ /get_rehamittel_lookup_median/ { print $3 }' <<<"$floor_csv")"
floor_cpu_us="$(awk -F, '$1 ~ /get_rehamittel_lookup_mean/ { print $4 }' <<<"$floor_csv")"
connect_us="$(awk -F, '$1 ~ /connect_only_mean/ { print $3 }' <<<"$floor_csv")"
[ -n "$floor_us" ] || { echo "$0: sandbox_floor_bench gave no result: $floor_csv" >&2; exit 1; }

awk -v sr="$serial_rate" -v sm="$serial_mean" -v s50="$serial_p50" -v s99="$serial_p99" \
    -v r="$rate" -v m="$mean" -v p50="$p50" -v p99="$p99" -v c="$connections" \
    -v f="$floor_us" -v fc="$floor_cpu_us" -v fm="$floor_median_us" -v k="$connect_us" -v cores="$(nproc)" \
    -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
  printf "\n/get_rehamittel (register number 815001, one lookup statement); %d logical processors, load %s\n", cores, load
  printf "  end to end, 1 connection:   %8.0f requests/s   mean %8.1f us   p50 %6d us   p99 %6d us\n", sr, sm, s50, s99
  printf "  end to end, %d connections: %8.0f requests/s   mean %8.1f us   p50 %6d us   p99 %6d us\n", c, r, m, p50, p99
  printf "  floor, in-process lookup:   %8.0f lookups/s    mean %8.1f us   CPU %.1f us (connect and close alone: %.1f us)\n", 1e6 / f, f, fc, k
  printf "  ratio end to end / floor:   %.2f (1 connection, mean latency), %.2f (p50 / median of the floor runs)\n", sm / f, s50 / fm
  printf "  throughput / floor rate:    %.2f (%d connections)\n", r / (1e6 / f), c
}'
