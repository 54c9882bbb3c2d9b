#!/usr/bin/env bash
# Printing across a slow link: the reader's printer port against lp, both submitting the same
# file to a private print spooler through a loopback proxy that holds every packet DELAY ms each
# way (a link of 2 x DELAY ms round trip).
#
#   bench/print_bench.sh SPOOL_PROBE DELAY_PROXY [DELAY_MS] [RUNS]
#
# SPOOL_PROBE is tests/tools/spool_probe as built (it drives the port as the print job does: one
# printing pass, a line at a time, then its end); DELAY_PROXY is bench/delay_proxy. The spooler
# listens on a loopback port; the reader and lp reach it only through the proxy. Both print to a
# raw queue, files of 400 and 3,000 lines of 60 columns; each is timed RUNS times (default 5)
# from the start of the program until it has handed the job on, and the median is shown.
# Needs cupsd, lp and the test backend of tests/e2e/cups_lib.sh.
set -u
BENCH_USAGE="SPOOL_PROBE DELAY_PROXY [DELAY_MS] [RUNS]"
source "$(dirname "$0")/lib.sh"
[ $# -ge 2 ] || usage
probe="$(absolute_path "$1")"
proxy_program="$(absolute_path "$2")"
delay="${3:-25}"
runs="${4:-5}"
source "$(dirname "$0")/../tests/e2e/cups_lib.sh"

proxy_pid=""
finish() {
  [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null
  cups_stop
  rm -rf "$files"
}
files="$(mktemp -d "${TMPDIR:-/tmp}/print_bench.XXXXXX")"
trap finish EXIT
trap 'exit 1' INT TERM HUP

cups_start || { echo "the private print spooler could not be started" >&2; exit 1; }
cups_add_queue bench || { echo "the queue could not be made" >&2; exit 1; }

# A free loopback port (from the kernel's ephemeral range, checked with bash's /dev/tcp).
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}
spooler_port="$(free_port)"
echo "Listen 127.0.0.1:$spooler_port" >>"$CUPS_DIR/conf/cupsd.conf"
kill -HUP "$CUPS_PID"
for i in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$spooler_port") 2>/dev/null && break
  sleep 0.1
done
proxy_port="$(free_port)"
"$proxy_program" "$proxy_port" "$spooler_port" "$delay" &
proxy_pid=$!
sleep 0.2
export CUPS_SERVER="127.0.0.1:$proxy_port"
lpstat -r | grep -q "is running" || { echo "the spooler cannot be reached through the proxy" >&2; exit 1; }

# Seconds a command takes, to the millisecond.
seconds() {
  local start end
  start="$(date +%s%N)"
  "$@" >/dev/null 2>&1 || echo "failed: $*" >&2
  end="$(date +%s%N)"
  echo "$(((end - start) / 1000000))" | awk '{ printf "%.3f\n", $1 / 1000 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-8s %10s %10s %8s\n' lines "lp (s)" "port (s)" ratio
for lines in 400 3000; do
  file="$files/manual-$lines.txt"
  for i in $(seq 1 "$lines"); do
    printf 'Line %5d of the benchmark manual, sixty columns of text..\r\n' "$i"
  done >"$file"
  lp_times="" port_times=""
  for run in $(seq 1 "$runs"); do
    lp_times+="$(seconds lp -d bench "$file")"$'\n'
    port_times+="$(seconds "$probe" print "$file")"$'\n'
  done
  lp_median="$(printf '%s' "$lp_times" | median)"
  port_median="$(printf '%s' "$port_times" | median)"
  printf '%-8s %10s %10s %8s\n' "$lines" "$lp_median" "$port_median" \
    "$(awk -v a="$port_median" -v b="$lp_median" 'BEGIN { printf "%.2f", a / b }')"
done
cups_jobs_done >/dev/null || true
