#!/usr/bin/env bash
# /files/upload and /files/download of one large file end to end: tessaro on a fresh sandbox
# database on loopback, driven by curl, with the service's peak resident memory during each
# request, set beside the floor: base64 (coreutils) encoding and decoding the same file.
#
#   make bench && bench/file_transfer.sh
#
# Environment: BUILD (the build directory, default build-bench), MIB (the file size in MiB,
# default 30), ROUNDS (requests of each kind, default 3; the median time is reported).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$root/build-bench}"
# shellcheck source=bench/sandbox_service.sh
source "$root/bench/sandbox_service.sh"
mib="${MIB:-30}"
rounds="${ROUNDS:-3}"
program="$build/tessaro"
driver="$build/sandbox/libtessaro_sandbox_odbc.so"

for needed in "$program" "$driver"; do
  [ -f "$needed" ] || { echo "$0: $needed is missing: run make bench first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "$0: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tessaro-bench-XXXXXX")"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

pick_free_port
token="bench-$(openssl rand -hex 16)"
write_sandbox_service "$work" "$driver" "$port" "$token"

# The file, its base64 text and the upload request around it.
head -c "$((mib << 20))" /dev/urandom > "$work/content.bin"
base64 -w0 "$work/content.bin" > "$work/content.b64"
{ printf '{"identifier":"KUN","int_nr":10001,"employee_number":1,"filename":"gross.bin","description":"Benchmark","base64":"'
  cat "$work/content.b64"; printf '"}'; } > "$work/upload.json"

(cd "$work" && exec "$program" >"$work/output.txt" 2>&1) &
pid=$!
for _ in $(seq 1 200); do
  curl -s -o /dev/null "http://127.0.0.1:$port/version" && break
  sleep 0.05
done

kib() { awk -v f="$2" '$1 == f":" { print $2 }' "/proc/$1/status"; }
# Sets the peak resident size of the service back to its current size.
reset_peak() { echo 5 > "/proc/$pid/clear_refs"; }
call() {  # path, body file, answer file: prints the seconds the request took
  curl -sS -o "$3" -w '%{time_total}' -H "Authorization: Bearer $token" --data-binary "@$2" \
    "http://127.0.0.1:$port$1"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

baseline="$(kib "$pid" VmRSS)"
upload_times=(); upload_peaks=(); download_times=(); download_peaks=()
for round in $(seq 1 "$rounds"); do
  reset_peak
  before="$(kib "$pid" VmRSS)"
  upload_times+=("$(call /files/upload "$work/upload.json" "$work/upload.answer")")
  upload_peaks+=("$(( $(kib "$pid" VmHWM) - before ))")
  number="$(sed -n 's/^{"success":true,"message":null,"data":\([0-9]*\)}$/\1/p' "$work/upload.answer")"
  [ -n "$number" ] || { echo "$0: upload failed: $(head -c 300 "$work/upload.answer")" >&2; exit 1; }

  printf '%s' "$number" > "$work/number.txt"
  reset_peak
  before="$(kib "$pid" VmRSS)"
  download_times+=("$(call /files/download "$work/number.txt" "$work/download.answer")")
  download_peaks+=("$(( $(kib "$pid" VmHWM) - before ))")
  expected_size=$(( $(stat -c %s "$work/content.b64") + 41 ))
  [ "$(stat -c %s "$work/download.answer")" -eq "$expected_size" ] &&
    cmp -s <(head -c -2 "$work/download.answer" | tail -c +40) "$work/content.b64" ||
    { echo "$0: download $number does not match the upload" >&2; exit 1; }
done
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# The floor: coreutils base64 on the same content (seconds, peak resident KiB).
floor() { /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -n 1; }
read -r encode_s encode_kib <<<"$(floor base64 -w0 "$work/content.bin")"
read -r decode_s decode_kib <<<"$(floor base64 -d "$work/content.b64")"

body_kib=$(( $(stat -c %s "$work/upload.json") / 1024 ))
content_kib=$(( mib * 1024 ))
text_kib=$(( $(stat -c %s "$work/content.b64") / 1024 ))
awk -v mib="$mib" -v rounds="$rounds" -v base="$baseline" \
    -v ut="$(printf '%s\n' "${upload_times[@]}" | median)" -v up="$(printf '%s\n' "${upload_peaks[@]}" | sort -n | tail -n 1)" \
    -v dt="$(printf '%s\n' "${download_times[@]}" | median)" -v dp="$(printf '%s\n' "${download_peaks[@]}" | sort -n | tail -n 1)" \
    -v es="$encode_s" -v ek="$encode_kib" -v ds="$decode_s" -v dk="$decode_kib" \
    -v body="$body_kib" -v content="$content_kib" -v text="$text_kib" -v cores="$(nproc)" \
    -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
  printf "\n%d MiB file, %d rounds (median time, highest peak); %d logical processors, load %s\n", mib, rounds, cores, load
  printf "  service at rest: %.1f MiB resident\n", base / 1024
  printf "  /files/upload:   %6.3f s   peak %6.1f MiB above rest (request body %.1f MiB + content %.1f MiB = %.1f MiB)\n", ut, up / 1024, body / 1024, content / 1024, (body + content) / 1024
  printf "  /files/download: %6.3f s   peak %6.1f MiB above rest (base64 text %.1f MiB + answer %.1f MiB = %.1f MiB)\n", dt, dp / 1024, text / 1024, text / 1024, 2 * text / 1024
  printf "  floor, base64 encode: %6.3f s   peak %6.1f MiB\n", es, ek / 1024
  printf "  floor, base64 decode: %6.3f s   peak %6.1f MiB\n", ds, dk / 1024
}'
