#!/usr/bin/env bash
# FTP transfer benchmark: nubexa-cli against curl, on the same server in one run, once with
# pure-ftpd and once with vsftpd (both on loopback). vsftpd conflicts with pure-ftpd as a Debian
# package, so it is unpacked from its .deb (apt-get download, cached in the release build) and
# run from a temporary folder with its own configuration. Per server: 512 MiB download and upload (best of 3 each, taken in turns, each after a sync), connect-to-first-data-byte for a
# 1-byte file (median of 15), a whole cold command for that file (a new bin.db on disk; median
# of 15), and what the progress writes cost of the transfer time. pure-ftpd
# is measured once more over FTP over TLS (explicit, protected data, both tools with --ssl-reqd
# against a local authority made here), with TLS's cost over the clear figures.
# Ends with: BENCH ftp_transfer <key>=<value> ...
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RELEASE_DIR="${RELEASE_DIR:?RELEASE_DIR must name the release build}"
CLI="$RELEASE_DIR/src/cli/nubexa-cli"
SIZE_MIB="${FTP_BENCH_MIB:-512}"
ROUNDS=3
PROBES=15
# "openssl passwd -6 -salt nubexa.bench secret": a quick login (pure-pw's argon2 takes seconds).
HASH='$6$nubexa.bench$LPFX4sRWktE2N6ZI7AwKC3kwkchqyzncRDcppGJLyV3XXBhl46MaeHCgJiF6xreFPCCObGHGvUc10o/.60vLi.'

if [ "$(id -u)" -ne 0 ]; then
    echo "BENCH ftp_transfer skipped=needs_root_for_the_servers"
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
chmod 755 "$WORK"
COLD="$(mktemp -d "$RELEASE_DIR/ftp-bench-cold-XXXXXX")"
SERVER_PID=""
stop_server() {
    if [ -n "$SERVER_PID" ]; then
        kill -TERM -- "-$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    fi
    SERVER_PID=""
}
cleanup() {
    stop_server
    rm -rf "$WORK" "$COLD"
}
trap cleanup EXIT
# A signal ends the script through its EXIT trap (bash runs none when a signal kills it).
trap 'exit 143' TERM INT

greets() { # <port>
    timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1 && head -c 3 <&3" 2>/dev/null | grep -q 220
}

# Runs the function <runner> in a process group of its own with PORT and LOW (passive ports
# LOW..LOW+200) chosen at random, trying again on a taken port; sets PORT and SERVER_PID.
start_server() { # <runner>
    PORT=""
    for _ in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 30000))
        low=$((20000 + RANDOM % 30000))
        PORT=$port LOW=$low WORK=$WORK VSFTPD=${VSFTPD:-} PURE_TLS=${PURE_TLS:-} \
            setsid bash -c "$(declare -f "$1"); $1" >"$WORK/server.log" 2>&1 &
        SERVER_PID=$!
        for _ in $(seq 50); do
            if greets "$port"; then PORT=$port; return 0; fi
            kill -0 "$SERVER_PID" 2>/dev/null || break
            sleep 0.05
        done
        stop_server
    done
    echo "$1 did not start: $(cat "$WORK/server.log")" >&2
    exit 1
}

run_pureftpd() {
    exec pure-ftpd -S "127.0.0.1,$PORT" -p "$LOW:$((LOW + 200))" -l "puredb:$WORK/users.pdb" -E -A -H \
        ${PURE_TLS:+-Y 1 -2 "$PURE_TLS"}
}
# Sets URL (the files' folder on the server) and FILES (the same folder on disk).
start_pureftpd() {
    FILES="$WORK/pure/home"
    mkdir -p "$FILES"
    chown 65534:65534 "$FILES"
    echo "bench:$HASH:65534:65534::$FILES/./::::::::::::" >"$WORK/users"
    pure-pw mkdb "$WORK/users.pdb" -f "$WORK/users" >/dev/null
    start_server run_pureftpd
    URL="ftp://bench:secret@127.0.0.1:$PORT"
}

# vsftpd's program from its Debian package, fetched once.
vsftpd_program() {
    "$ROOT/tools/fetch_vsftpd.sh" "${NUBEXA_PEER_DIR:-$RELEASE_DIR/peers}/vsftpd"
}

run_vsftpd() {
    sed -e "s/@PORT@/$PORT/" -e "s/@LOW@/$LOW/" -e "s/@HIGH@/$((LOW + 200))/" \
        "$WORK/vsftpd.conf.in" >"$WORK/vsftpd.conf"
    exec "$VSFTPD" "$WORK/vsftpd.conf"
}
# Anonymous with uploads (asked for a password: our client wants 331 after USER), as the system
# user "daemon" (its home exists on every Debian). The root of the session must not be
# writable, so the files live one folder down.
start_vsftpd() {
    local root="$WORK/vs/root"
    FILES="$root/pub"
    mkdir -p "$FILES" "$WORK/vs/empty"
    chmod 755 "$root" "$WORK/vs/empty"
    chown daemon "$FILES"
    cat >"$WORK/vsftpd.conf.in" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=@PORT@
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_world_readable_only=NO
no_anon_password=NO
anon_root=$root
ftp_username=daemon
anon_umask=022
pasv_min_port=@LOW@
pasv_max_port=@HIGH@
secure_chroot_dir=$WORK/vs/empty
seccomp_sandbox=NO
xferlog_enable=NO
CONF
    start_server run_vsftpd
    URL="ftp://anonymous:bench@127.0.0.1:$PORT/pub"
}

now() { date +%s.%N; }
# Each timed transfer starts with no dirty pages left by the one before it, so that neither
# tool pays for the other's writeback.
settle() { sync; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
min() { printf '%s\n' "$@" | sort -g | head -n 1; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mibs() { awk -v s="$1" -v m="$SIZE_MIB" 'BEGIN { printf "%.0f", m / s }'; }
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
# Options both tools take for the server measured (TLS: --ssl-reqd --cacert FILE).
TLS_OPTS=()
ours() { # <get|put> <args...>
    local verb=$1
    shift
    "$CLI" --db "$WORK/bench.db" --stats ftp "$verb" "${TLS_OPTS[@]}" "$@" >"$WORK/stats" 2>/dev/null
}
curl() { command curl "${TLS_OPTS[@]}" "$@"; }
progress_pct() { # percent of the run's time spent in progress writes, from its stats line
    local stats
    stats=$(cat "$WORK/stats")
    awk -v p="$(field progress_ms "$stats")" -v s="$(field seconds "$stats")" \
        'BEGIN { printf "%.3f", p / (s * 1000) * 100 }'
}
same() { cmp -s "$1" "$WORK/source.bin" || { echo "$1 differs from the source" >&2; exit 1; }; }

head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom >"$WORK/source.bin"

# Measures against the server at URL (files in FILES); prints its BENCH line.
measure() { # <server name>
    local server=$1
    cp "$WORK/source.bin" "$FILES/big.bin"
    printf 'x' >"$FILES/one.bin"
    local ours_get=() curl_get=() ours_put=() curl_put=() get_pct=() put_pct=() round probe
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
        same "$FILES/up-ours.bin"
        put_pct+=("$(progress_pct)")
        rm -f "$FILES/up-ours.bin"

        timed curl_put curl -s -T "$WORK/source.bin" "$URL/up-curl.bin"
        same "$FILES/up-curl.bin"
        rm -f "$FILES/up-curl.bin"
    done

    local ours_first=() curl_first=()
    for probe in $(seq "$PROBES"); do
        rm -f "$WORK/one-ours.bin" "$WORK/one-curl.bin"
        ours get "$URL/one.bin" "$WORK/one-ours.bin"
        ours_first+=("$(field first_byte_ms "$(cat "$WORK/stats")")")
        curl_first+=("$(curl -s -o "$WORK/one-curl.bin" -w '%{time_starttransfer}' "$URL/one.bin" |
            awk '{ printf "%.3f", $1 * 1000 }')")
    done
    rm -f "$FILES/big.bin"

    # A cold command, whole: process start, a new bin.db (on disk, where its syncs cost what
    # they cost a user), sign-in and a 1-byte file, against curl's whole run.
    local ours_cold=() curl_cold=() start
    for probe in $(seq "$PROBES"); do
        rm -f "$COLD"/bin.db* "$COLD/one-ours.bin" "$COLD/one-curl.bin"
        start=$(now)
        "$CLI" --db "$COLD/bin.db" ftp get "${TLS_OPTS[@]}" "$URL/one.bin" "$COLD/one-ours.bin" \
            >/dev/null 2>&1
        ours_cold+=("$(awk -v s="$(elapsed "$start" "$(now)")" 'BEGIN { printf "%.1f", s * 1000 }')")
        start=$(now)
        curl -s -o "$COLD/one-curl.bin" "$URL/one.bin"
        curl_cold+=("$(awk -v s="$(elapsed "$start" "$(now)")" 'BEGIN { printf "%.1f", s * 1000 }')")
    done
    local g_ours g_curl p_ours p_curl f_ours f_curl c_ours c_curl
    c_ours=$(median "${ours_cold[@]}"); c_curl=$(median "${curl_cold[@]}")
    g_ours=$(min "${ours_get[@]}"); g_curl=$(min "${curl_get[@]}")
    p_ours=$(min "${ours_put[@]}"); p_curl=$(min "${curl_put[@]}")
    f_ours=$(median "${ours_first[@]}"); f_curl=$(median "${curl_first[@]}")
    echo "$server: get: ours ${ours_get[*]} s, curl ${curl_get[*]} s;" \
        "put: ours ${ours_put[*]} s, curl ${curl_put[*]} s"
    echo "$server: first byte: ours ${ours_first[*]} ms; curl ${curl_first[*]} ms"
    echo "$server: cold 1-byte get: ours ${ours_cold[*]} ms; curl ${curl_cold[*]} ms"
    echo "BENCH ftp_transfer server=$server size_mib=$SIZE_MIB" \
        "get_ratio=$(ratio "$g_ours" "$g_curl") get_ours_s=$g_ours get_curl_s=$g_curl" \
        "get_ours_mibps=$(mibs "$g_ours") get_curl_mibps=$(mibs "$g_curl")" \
        "put_ratio=$(ratio "$p_ours" "$p_curl") put_ours_s=$p_ours put_curl_s=$p_curl" \
        "put_ours_mibps=$(mibs "$p_ours") put_curl_mibps=$(mibs "$p_curl")" \
        "progress_pct_get=$(median "${get_pct[@]}") progress_pct_put=$(median "${put_pct[@]}")" \
        "first_byte_ours_ms=$f_ours first_byte_curl_ms=$f_curl" \
        "first_byte_ratio=$(ratio "$f_ours" "$f_curl")" \
        "cold_ours_ms=$c_ours cold_curl_ms=$c_curl cold_ratio=$(ratio "$c_ours" "$c_curl")"
}

# A local authority and a certificate for 127.0.0.1, made for this run only.
make_certificates() {
    local dir="$WORK/tls"
    mkdir -p "$dir"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
        -subj /CN=nubexa-bench-authority -addext basicConstraints=critical,CA:TRUE \
        -keyout "$dir/ca-key.pem" -out "$dir/ca.pem" 2>/dev/null
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 \
        -keyout "$dir/host-key.pem" -out "$dir/host.csr" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1\n' >"$dir/host.ext"
    openssl x509 -req -in "$dir/host.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca-key.pem" \
        -CAcreateserial -days 2 -extfile "$dir/host.ext" -out "$dir/host.pem" 2>/dev/null
}

# The TLS line of a server beside its clear line: what TLS costs each tool.
tls_cost() { # <clear BENCH line> <tls BENCH line>
    echo "BENCH ftp_transfer_tls_cost" \
        "get_ours=$(ratio "$(field get_ours_s "$2")" "$(field get_ours_s "$1")")" \
        "get_curl=$(ratio "$(field get_curl_s "$2")" "$(field get_curl_s "$1")")" \
        "put_ours=$(ratio "$(field put_ours_s "$2")" "$(field put_ours_s "$1")")" \
        "put_curl=$(ratio "$(field put_curl_s "$2")" "$(field put_curl_s "$1")")"
}

echo "files in $BASE"
make_certificates
PURE_TLS="$WORK/tls/host.pem,$WORK/tls/host-key.pem"
start_pureftpd
measure pure-ftpd | tee "$WORK/clear.out"
TLS_OPTS=(--ssl-reqd --cacert "$WORK/tls/ca.pem")
measure pure-ftpd-tls | tee "$WORK/tls.out"
TLS_OPTS=()
clear_line=$(grep '^BENCH' "$WORK/clear.out")
tls_line=$(grep '^BENCH' "$WORK/tls.out")
tls_cost "$clear_line" "$tls_line"
stop_server
PURE_TLS=""
if VSFTPD="$(vsftpd_program)"; then
    start_vsftpd
    measure vsftpd
    stop_server
else
    echo "BENCH ftp_transfer server=vsftpd skipped=no_vsftpd_package"
fi
