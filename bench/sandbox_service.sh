# Sourced by the benchmarks that run tessaro on a sandbox database.

# A port on loopback that nothing listens on now (sets `port`; ends the script when none is found).
pick_free_port() {
  port=""
  for _ in $(seq 1 50); do
    local candidate=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; return; fi
  done
  echo "$0: no free port found" >&2
  exit 1
}

# A fresh sandbox database and the config.json that serves it in directory $1, with the sandbox
# driver $2, on 127.0.0.1 port $3, with token $4.
write_sandbox_service() {
  "$root/scripts/sandbox-db" "$1/sandbox.db"
  cat > "$1/config.json" <<JSON
{"db_driver_name":"$2","db_ip":"localhost","db_port":"5000","db_name":"$1/sandbox.db","db_user":"sa",
 "db_pw":"","rest_ip":"127.0.0.1","rest_port":"$3","token":"$4"}
JSON
}
