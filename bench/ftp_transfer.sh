#!/usr/bin/env bash
# FTP transfer benchmark: nubexa-cli against curl, the same pure-ftpd on loopback, in one run.
# 512 MiB download and upload (best of 3 each, taken in turns, each after a sync), connect-to-first-data-byte for a
# 1-byte file (median of 15), and what the progress writes cost of the transfer time.
# Ends with: BENCH ftp_transfer <key>=<value> ...
set -euo pipefail

RELEASE_DIR="${RELEASE_DIR:?RELEASE_DIR must name the release build}"
CLI="$RELEASE_DIR/src/cli/nubexa-cli"
SIZE_MIB="${FTP_BENCH_MIB:-512}"
ROUNDS=3
PROBES=15
# "openssl passwd -6 -salt nubexa.bench secret": a quick login (pure-pw's argon2 takes seconds).
HASH='$6$nubexa.bench$LPFX4sRWktE2N6ZI7AwKC3kwkchqyzncRDcppGJLyV3XXBhl46MaeHCgJiF6xreFPCCObGHGvUc10o/.60vLi.'

if [ "$(id -u)" -ne 0 ]; then
    echo "BENCH ftp_transfer skipped=needs_root_for_pure-ftpd"
    exit 0
fi
[ -x "$CLI" ] || { echo "missing $CLI" >&2; exit 1; }

# Files live in memory when there is room (4 copies of the file), so that the shared disk's
# writeback does not decide the comparison; FTP_BENCH_DIR chooses another place.
BASE="${FTP_BENCH_DIR:-/dev/shm}"
need_kib=$((SIZE_MIB * 1024 * 5))
if [ ! -d "$BASE" ] || [ "$(df -Pk "$BASE" | awk 'NR == 2 { print $4 }')" -lt "$need_kib" ]; then
    BASE="${TMPDIR:-/tmp}"
fi
WORK="$(mktemp -d "$BASE/nubexa-ftp-bench-XXXXXX")"
SERVER_PID=""
cleanup() {
    if [ -n "$SERVER_PID" ]; then
        kill -TERM -- "-$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/home"
chown 65534:65534 "$WORK/home"
echo "bench:$HASH:65534:65534::$WORK/home/./::::::::::::" > "$WORK/users"
pure-pw mkdb "$WORK/users.pdb" -f "$WORK/users" >/dev/null

greets() { # <port>
    timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1 && head -c 3 <&3" 2>/dev/null | grep -q 220
}

PORT=""
for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    low=$((20000 + RANDOM % 30000))
    setsid pure-ftpd -S "127.0.0.1,$port" -p "$low:$((low + 200))" -l "puredb:$WORK/users.pdb" \
        -E -A -H >"$WORK/server.log" 2>&1 &
    SERVER_PID=$!
    for _ in $(seq 50); do
        if greets "$port"; then PORT=$port; break; fi
        kill -0 "$SERVER_PID" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$PORT" ] && break
    kill -TERM -- "-$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
done
[ -n "$PORT" ] || { echo "pure-ftpd did not start" >&2; exit 1; }
URL="ftp://bench:secret@127.0.0.1:$PORT"

head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom > "$WORK/home/big.bin"
printf 'x' > "$WORK/home/one.bin"
cp "$WORK/home/big.bin" "$WORK/source.bin"

now() { date +%s.%N; }
# Each timed transfer starts with no dirty pages left by the one before it, so that neither
# tool pays for the other's writeback.
settle() { sync; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
min() { printf '%s\n' "$@" | sort -g | head -n 1; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
field() { # <key> <stats line>
    tr ' ' '\n' <<<"$2" | awk -F= -v k="$1" '$1 == k { print $2 }'
}

# Runs a command after a settle and adds its wall time to the array named first.
timed() {
    local -n times=$1
    shift
    settle
    local start
    start=$(now)
    "$@"
    times+=("$(elapsed "$start" "$(now)")")
}
ours() { "$CLI" --db "$WORK/bench.db" --stats ftp "$@" >"$WORK/stats" 2>/dev/null; }
progress_pct() { # percent of the run's time spent in progress writes, from its stats line
    local stats
    stats=$(cat "$WORK/stats")
    awk -v p="$(field progress_ms "$stats")" -v s="$(field seconds "$stats")" \
        'BEGIN { printf "%.3f", p / (s * 1000) * 100 }'
}
same() { cmp -s "$1" "$WORK/source.bin" || { echo "$1 differs from the source" >&2; exit 1; }; }

ours_get=(); curl_get=(); ours_put=(); curl_put=(); get_pct=(); put_pct=()
for round in $(seq "$ROUNDS"); do
    rm -f "$WORK/bench.db"*
    timed ours_get ours get "$URL/big.bin" "$WORK/ours.bin"
    same "$WORK/ours.bin"
    get_pct+=("$(progress_pct)")
    rm -f "$WORK/ours.bin"

    timed curl_get curl -s -o "$WORK/curl.bin" "$URL/big.bin"
    same "$WORK/curl.bin"
    rm -f "$WORK/curl.bin"

    timed ours_put ours put "$WORK/source.bin" "$URL/up-ours.bin"
    same "$WORK/home/up-ours.bin"
    put_pct+=("$(progress_pct)")
    rm -f "$WORK/home/up-ours.bin"

    timed curl_put curl -s -T "$WORK/source.bin" "$URL/up-curl.bin"
    same "$WORK/home/up-curl.bin"
    rm -f "$WORK/home/up-curl.bin"
done

ours_first=(); curl_first=()
for probe in $(seq "$PROBES"); do
    rm -f "$WORK/one-ours.bin" "$WORK/one-curl.bin"
    ours get "$URL/one.bin" "$WORK/one-ours.bin"
    ours_first+=("$(field first_byte_ms "$(cat "$WORK/stats")")")
    curl_first+=("$(curl -s -o "$WORK/one-curl.bin" -w '%{time_starttransfer}' "$URL/one.bin" |
        awk '{ printf "%.3f", $1 * 1000 }')")
done
rm -f "$WORK/home/big.bin" "$WORK/source.bin"

g_ours=$(min "${ours_get[@]}"); g_curl=$(min "${curl_get[@]}")
p_ours=$(min "${ours_put[@]}"); p_curl=$(min "${curl_put[@]}")
f_ours=$(median "${ours_first[@]}"); f_curl=$(median "${curl_first[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mibs() { awk -v s="$1" -v m="$SIZE_MIB" 'BEGIN { printf "%.0f", m / s }'; }
echo "files in $BASE"
echo "get: ours ${ours_get[*]} s, curl ${curl_get[*]} s; put: ours ${ours_put[*]} s, curl ${curl_put[*]} s"
echo "first byte: ours ${ours_first[*]} ms; curl ${curl_first[*]} ms"
echo "BENCH ftp_transfer size_mib=$SIZE_MIB" \
    "get_ratio=$(ratio "$g_ours" "$g_curl") get_ours_s=$g_ours get_curl_s=$g_curl" \
    "get_ours_mibps=$(mibs "$g_ours") get_curl_mibps=$(mibs "$g_curl")" \
    "put_ratio=$(ratio "$p_ours" "$p_curl") put_ours_s=$p_ours put_curl_s=$p_curl" \
    "put_ours_mibps=$(mibs "$p_ours") put_curl_mibps=$(mibs "$p_curl")" \
    "progress_pct_get=$(median "${get_pct[@]}") progress_pct_put=$(median "${put_pct[@]}")" \
    "first_byte_ours_ms=$f_ours first_byte_curl_ms=$f_curl" \
    "first_byte_ratio=$(ratio "$f_ours" "$f_curl")"
