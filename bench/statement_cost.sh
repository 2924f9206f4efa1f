#!/usr/bin/env bash
# What a statement costs, side by side in one run on both driver stacks: the sandbox ODBC driver
# in-process, and FreeTDS's ODBC driver over TCP to the TDS stand-in (tessaro-tds-sandbox, on
# processors of its own, as the database server is on a host of its own).
#
#  1. Statements per second and CPU per statement with 1, 2, 4 and 8 threads, by the way the
#     connection is made (connection_bench, a one-row SELECT with one parameter): through unixODBC
#     as the service connected before (environment and connection per statement, `dm`), unixODBC
#     with one environment for the process (`dm-env`), the driver called directly (`direct`), one
#     connection kept per thread (`kept`), and the service's own sql::run by default (`service`)
#     and with db_keep_connections (`service-kept`).
#  2. /get_rehamittel end to end (wrk, 1 and 8 keep-alive connections), by default and with
#     db_keep_connections: requests/s and the service's CPU time per request, beside the floor's
#     CPU time per lookup (sandbox_floor_bench: the same lookup in-process on the same driver stack
#     with the same setting, one thread).
#
# The service and the benchmark programs run on PROCESSORS (default 0,1: two processors), the
# stand-in on SERVER_PROCESSORS (default 2,3), wrk on CLIENT_PROCESSORS (default 4).
#
#   make bench && bench/statement_cost.sh
#
# Environment: BUILD (default build-bench), PROCESSORS, SERVER_PROCESSORS, CLIENT_PROCESSORS,
# RUN_SECONDS (per connection_bench run, default 3), DURATION (per wrk run, default 10s), KEEP
# (db_keep_connections of the kept runs, default 8), LOOKUPS (floor lookups, default 3000), PARTS
# (default "statements requests").
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$root/build-bench}"
# shellcheck source=bench/sandbox_service.sh
source "$root/bench/sandbox_service.sh"
processors="${PROCESSORS:-0,1}"
server_processors="${SERVER_PROCESSORS:-2,3}"
client_processors="${CLIENT_PROCESSORS:-4}"
seconds="${RUN_SECONDS:-3}"
duration="${DURATION:-10s}"
keep="${KEEP:-8}"
lookups="${LOOKUPS:-3000}"
parts="${PARTS:-statements requests}"
program="$build/tessaro"
sandbox_driver="$build/sandbox/libtessaro_sandbox_odbc.so"
standin="$build/sandbox/tessaro-tds-sandbox"
connection_bench="$build/bench/connection_bench"
floor="$build/bench/sandbox_floor_bench"
freetds_driver="$(ls /usr/lib/*/odbc/libtdsodbc.so 2>/dev/null | head -n 1)"

for needed in "$program" "$sandbox_driver" "$standin" "$connection_bench" "$floor" "$freetds_driver"; do
  [ -f "$needed" ] || { echo "$0: ${needed:-libtdsodbc.so} is missing: run make bench (and scripts/install-deps)" >&2; exit 1; }
done
for tool in wrk taskset curl; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
export TDSVER=5.0

work="$(mktemp -d "${TMPDIR:-/tmp}/tessaro-statement-cost-XXXXXX")"
standin_pid=""
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$root/scripts/sandbox-db" "$work/sandbox.db"
pick_free_port
standin_port=$port
taskset -c "$server_processors" "$standin" --listen "127.0.0.1:$standin_port" --database "$work/sandbox.db" \
  >"$work/standin.txt" 2>&1 &
standin_pid=$!
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$standin_port") 2>/dev/null && break
  sleep 0.05
done

# config.json of one driver stack ($1: sandbox or freetds), with db_keep_connections $2 (0: none),
# serving on port $3.
config() {
  local members
  if [ "$1" = sandbox ]; then
    members="\"db_driver_name\":\"$sandbox_driver\",\"db_ip\":\"localhost\",\"db_port\":\"5000\",\"db_name\":\"$work/sandbox.db\",\"db_user\":\"sa\",\"db_pw\":\"\""
  else
    members="\"db_driver_name\":\"$freetds_driver\",\"db_ip\":\"127.0.0.1\",\"db_port\":\"$standin_port\",\"db_name\":\"tarvo97\",\"db_user\":\"sa\",\"db_pw\":\"\""
  fi
  [ "$2" = 0 ] || members="$members,\"db_keep_connections\":\"$2\""
  echo "{$members,\"rest_ip\":\"127.0.0.1\",\"rest_port\":\"$3\",\"token\":\"$token\"}"
}
connection_string() {
  if [ "$1" = sandbox ]; then
    echo "Driver={$sandbox_driver};Server=localhost;Port=5000;Database=$work/sandbox.db;Uid=sa;Pwd=;"
  else
    echo "Driver={$freetds_driver};Server=127.0.0.1;Port=$standin_port;Database=tarvo97;Uid=sa;Pwd=;"
  fi
}
library() { if [ "$1" = sandbox ]; then echo "$sandbox_driver"; else echo "$freetds_driver"; fi; }
token="bench-$(openssl rand -hex 16)"

echo "$(nproc) logical processors, load $(cut -d' ' -f1-3 /proc/loadavg); service and benchmarks on $processors," \
  "stand-in on $server_processors, wrk on $client_processors"

if [[ " $parts " == *" statements "* ]]; then
  echo
  echo "statements/s (CPU us per statement), one-row SELECT, ${seconds}s per figure"
  for stack in sandbox freetds; do
    taskset -c "$processors" "$connection_bench" --driver "$(library $stack)" --connect "$(connection_string $stack)" \
      --ways dm,dm-env,direct,kept,service,service-kept --threads 1,2,4,8 --seconds "$seconds" >"$work/$stack.statements"
  done
  awk '
    { rate[FILENAME, $1, $2] = $3; cpu[FILENAME, $1, $2] = $4; if (!($1 in seen)) { seen[$1] = 1; ways[++n] = $1 } }
    END {
      split("sandbox freetds", stacks, " ")
      printf "  %-14s", "way"
      for (s = 1; s <= 2; s++) for (t = 1; t <= 8; t *= 2) printf " %15s", stacks[s] " " t
      printf "\n"
      for (w = 1; w <= n; w++) {
        printf "  %-14s", ways[w]
        for (s = 1; s <= 2; s++) for (t = 1; t <= 8; t *= 2) {
          f = work "/" stacks[s] ".statements"
          printf " %7.0f (%5.1f)", rate[f, ways[w], t], cpu[f, ways[w], t]
        }
        printf "\n"
      }
      for (s = 1; s <= 2; s++) {
        f = work "/" stacks[s] ".statements"
        printf "  %s: service 8 threads / 1 thread %.2f; service-kept / dm %.1f (1 thread), %.1f (8 threads)\n", stacks[s],
          rate[f, "service", 8] / rate[f, "service", 1], rate[f, "service-kept", 1] / rate[f, "dm", 1],
          rate[f, "service-kept", 8] / rate[f, "dm", 8]
      }
    }' work="$work" "$work/sandbox.statements" "$work/freetds.statements"
fi

if [[ " $parts " == *" requests "* ]]; then
  body='{"number":"815001","search_reha_nr":false,"search_register_number":true,"search_inventory_number":false}'
  cat >"$work/post.lua" <<EOF
wrk.method = "POST"
wrk.body = '$body'
wrk.headers["Authorization"] = "Bearer $token"
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %d %d %d\n", summary.requests, summary.duration,
    e.connect + e.read + e.write + e.status + e.timeout))
end
EOF
  cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$service_pid/stat"; }
  # One wrk run with $1 connections: "requests/s cpu_us_per_request".
  measure() {
    local url="http://127.0.0.1:$1/get_rehamittel" before after result
    before="$(cpu_ticks)"
    result="$(taskset -c "$client_processors" wrk -t1 -c"$2" -d"$duration" -s "$work/post.lua" "$url" | grep '^RESULT')"
    after="$(cpu_ticks)"
    read -r _ requests micros errors <<<"$result"
    [ "$errors" -eq 0 ] || { echo "$0: $errors failed requests" >&2; exit 1; }
    awk -v n="$requests" -v us="$micros" -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" \
      'BEGIN { printf "%.0f %.1f\n", n / (us / 1e6), ticks / hz * 1e6 / n }'
  }
  echo
  echo "/get_rehamittel end to end, ${duration} per figure; CPU us per request (service) beside per lookup (floor)"
  printf "  %-8s %-10s %10s %10s %10s %10s %10s %8s %8s\n" stack mode "1 conn/s" "CPU/req" "8 conn/s" "CPU/req" \
    "floor CPU" "ratio 1" "ratio 8"
  for stack in sandbox freetds; do
    for keeping in 0 "$keep"; do
      run="$work/$stack-$keeping"
      mkdir -p "$run"
      pick_free_port
      config "$stack" "$keeping" "$port" >"$run/config.json"
      (cd "$run" && exec taskset -c "$processors" "$program" >"$run/output.txt" 2>&1) &
      service_pid=$!
      for _ in $(seq 1 200); do curl -s -o /dev/null "http://127.0.0.1:$port/version" && break; sleep 0.05; done
      answer="$(curl -sS -H "Authorization: Bearer $token" --data-binary "$body" "http://127.0.0.1:$port/get_rehamittel")"
      case "$answer" in
        '{"success":true,"message":null,"data":{"reha_nr":4703,'*) ;;
        *) echo "$0: unexpected answer: $answer" >&2; cat "$run/output.txt" >&2; exit 1 ;;
      esac
      taskset -c "$client_processors" wrk -t1 -c8 -d2s -s "$work/post.lua" "http://127.0.0.1:$port/get_rehamittel" >/dev/null
      read -r one one_cpu <<<"$(measure "$port" 1)"
      read -r eight eight_cpu <<<"$(measure "$port" 8)"
      kill "$service_pid"; wait "$service_pid" 2>/dev/null || true; service_pid=""
      read -r floor_user floor_system <<<"$(taskset -c "$processors" "$floor" --config="$run/config.json" \
        --lookups="$lookups" | awk '{ print $4, $6 }')"
      mode=default; [ "$keeping" = 0 ] || mode="keep $keeping"
      awk -v s="$stack" -v m="$mode" -v r1="$one" -v c1="$one_cpu" -v r8="$eight" -v c8="$eight_cpu" \
        -v fu="$floor_user" -v fs="$floor_system" 'BEGIN {
          printf "  %-8s %-10s %10.0f %10.1f %10.0f %10.1f %10.1f %8.2f %8.2f\n", s, m, r1, c1, r8, c8, fu + fs,
            c1 / (fu + fs), c8 / (fu + fs) }'
      echo "$stack $keeping $one $eight" >>"$work/requests"
    done
  done
  awk -v k="$keep" '{ r1[$1, $2] = $3; r8[$1, $2] = $4 } END {
    for (s = 1; s <= 2; s++) {
      stack = s == 1 ? "sandbox" : "freetds"
      printf "  %s: keep / default %.2f (1 connection), %.2f (8 connections)\n", stack, r1[stack, k] / r1[stack, 0],
        r8[stack, k] / r8[stack, 0]
    } }' "$work/requests"
fi
