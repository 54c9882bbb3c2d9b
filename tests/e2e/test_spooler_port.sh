#!/usr/bin/env bash
# The spooler printer port against a private cupsd, driven by the test program spool_probe that
# is built next to the reader: a pass becomes one job, named after the file, whose bytes reach a
# raw queue unchanged; a stopped or rejecting queue is not ready and gets no job; paper that a
# backend reported missing refuses a pass, and the pass that follows it at once is spooled, even
# to a queue the missing paper stopped, which prints it once started again; a report of an empty
# tray refuses nothing; the default destination is the one lp would take; without a destination,
# with an unknown one or without a spooler there is no device; and a spooler that never answers,
# or stops answering, makes the port give up within its time limit; a connection the spooler
# closed between two passes is made again.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/cups_lib.sh"

fail() {
  echo "FAIL: $*" >&2
  cups_show_log
  exit 1
}
expect() {
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}
# within SECONDS COMMAND...: runs the command, failing when it takes longer than SECONDS.
within() {
  local limit="$1" start=$SECONDS
  shift
  "$@"
  local rc=$?
  ((SECONDS - start <= limit)) || fail "$* took $((SECONDS - start)) s, more than $limit s"
  return $rc
}

[ $# -ge 1 ] || fail "usage: $0 PATH-OF-MANUAL-BINARY"
probe="$(cd "$(dirname "$1")" && pwd)/spool_probe"
[ -x "$probe" ] || fail "spool_probe is not built next to $1"

work="$(mktemp -d /tmp/manual-spool.XXXXXX)"
hang_pid=""
trap 'cups_stop; [ -n "$hang_pid" ] && kill "$hang_pid" 2>/dev/null; rm -rf "$work"' EXIT
cups_start || fail "the private print spooler could not be started"
cups_add_queue probe || fail "no queue"

# A document of 100 lines, longer than one write to the spooler, with a TAB, code page 437
# characters and a form feed that must all arrive unchanged.
doc="$work/ORDERFRM.TXT"
for i in $(seq 1 100); do printf 'Line %d of the probe document\t\304\304\263 %s\r\n' "$i" "$(printf '%060d' "$i")"; done >"$doc"
printf '\f last\r\n' >>"$doc"
size=$(stat -c %s "$doc")
one="$work/one.txt"
printf 'one line\r\n' >"$one"

expect "status of a ready queue" "ready" "$("$probe" status)"
expect "printing a pass" "ready $size" "$("$probe" print "$doc")"
cups_jobs_done || fail "the job did not finish"
cmp "$doc" "$(cups_output_file probe)" || fail "the queue did not receive the document unchanged"
expect "jobs printed" 1 "$(cups_jobs probe | wc -l)"
expect "the job's title" "ORDERFRM.TXT" "$(cups_titles probe)"

# A stopped queue and a queue that rejects jobs: not ready, and no job is made.
cupsdisable probe
expect "status of a stopped queue" "not-ready" "$("$probe" status)"
expect "printing on a stopped queue" "not-ready 0" "$("$probe" print "$doc")"
expect "jobs queued" "" "$(lpstat -o)"
cupsenable probe
cupsreject probe
expect "status of a rejecting queue" "not-ready" "$("$probe" status)"
expect "printing on a rejecting queue" "not-ready 0" "$("$probe" print "$doc")"
cupsaccept probe

# The paper runs out during a job: the spooler learns it from the backend and the next pass is
# refused; the pass started right after that (the user has seen the paper screen) is spooled and
# prints once there is paper again, which clears the report.
lpadmin -p probe -o printer-error-policy=abort-job
cups_mode probe paper
expect "printing while the paper is out" "ready $size" "$("$probe" print "$doc")"
cups_jobs_done || fail "the failing job did not end"
cups_wait_printer probe "out of paper" || fail "no paper report"
expect "status without paper" "out-of-paper" "$("$probe" status)"
cups_mode probe ok
expect "refused, then spooled" "out-of-paper 0
ready $size" "$("$probe" print "$doc" 3)"
cups_jobs_done || fail "the job after the paper screen did not finish"
cmp <(cat "$doc" "$doc") "$(cups_output_file probe)" || fail "the restarted pass did not arrive"
expect "status once a job printed" "ready" "$("$probe" status)"

# A queue that the missing paper stopped: the first pass is refused; the pass after it is spooled
# all the same, and the spooler holds it until the queue is started again; then it prints whole.
lpadmin -p probe -o printer-error-policy=stop-printer
cups_mode probe paper
"$probe" print "$one" >/dev/null
cups_wait_printer probe "disabled" || fail "the queue did not stop"
expect "stopped without paper" "out-of-paper 0
ready $size" "$("$probe" print "$doc" 2)"
expect "jobs the stopped queue holds" 2 "$(lpstat -o probe | wc -l)"
cups_mode probe ok
cupsenable probe
cups_jobs_done || fail "the held jobs did not print after the queue was started"
cmp <(cat "$doc" "$doc" "$one" "$doc") "$(cups_output_file probe)" ||
  fail "the held jobs did not print in full"
expect "status after the queue was started" "ready" "$("$probe" status)"

# A report of an empty tray, left behind by a job that printed, refuses nothing.
cups_mode probe report
"$probe" print "$one" >/dev/null
cups_jobs_done || fail "the job that left a report did not finish"
lpstat -l -p probe | grep -q "media-empty-report" || fail "the report is not there"
expect "status with an empty tray reported" "ready" "$("$probe" status)"
expect "printing with an empty tray reported" "ready $size" "$("$probe" print "$doc")"
cups_mode probe ok
cups_jobs_done || fail "the job after the report did not finish"

# The default destination as lp chooses it: LPDEST, then PRINTER, then the user's lpoptions,
# then the spooler's default.
cups_add_queue other || fail "no second queue"
lpadmin -d probe
LPDEST=other PRINTER=probe "$probe" print "$one" >/dev/null
PRINTER=other "$probe" print "$one" >/dev/null
mkdir -p "$HOME/.cups"
echo "Default other" >"$HOME/.cups/lpoptions"
"$probe" print "$one" >/dev/null
rm "$HOME/.cups/lpoptions"
cups_jobs_done || fail "jobs for the other queue did not finish"
expect "jobs that went to the other queue" 3 "$(cups_jobs other | wc -l)"
expect "an unknown PRINTER" "no-device 0" "$(PRINTER=nosuch "$probe" print "$one")"

# No destination at all, no spooler at all.
lpadmin -x other
lpadmin -x probe
expect "status without a destination" "no-device" "$("$probe" status)"
expect "printing without a destination" "no-device 0" "$("$probe" print "$one")"
expect "status without a spooler" "no-device" "$(CUPS_SERVER="$work/none.sock" "$probe" status)"

# A spooler that takes the connection and never answers: the port gives up on its own, within
# its time limit, and says the printer is not ready.
perl -MIO::Socket::UNIX -e '
  my $server = IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 8) or die "listen: $!";
  my @held;
  while (my $client = $server->accept) { push @held, $client; }
' "$work/hang.sock" &
hang_pid=$!
for i in $(seq 50); do [ -S "$work/hang.sock" ] && break; sleep 0.1; done
[ -S "$work/hang.sock" ] || fail "the silent spooler did not start"
answer="$(CUPS_SERVER="$work/hang.sock" within 15 timeout 60 "$probe" print "$one")"
expect "a spooler that never answers" "not-ready 0" "$answer"

# A spooler that stops answering (stopped with SIGSTOP): the same.
cups_add_queue probe || fail "no queue after the silent spooler"
kill -STOP "$CUPS_PID"
answer="$(within 15 timeout 60 "$probe" status)"
kill -CONT "$CUPS_PID"
expect "a stopped spooler" "not-ready" "$answer"

# The port keeps its connection for questions from one pass to the next; a spooler that closed
# it meanwhile (here after a second of quiet) still gets the next job.
# (A reload waits for jobs in progress up to ReloadTimeout, 30 s by default; a job that the stopped
# spooler still holds would hold the reload up that long.)
printf 'Timeout 1\nReloadTimeout 1\n' >>"$CUPS_DIR/conf/cupsd.conf"
kill -HUP "$CUPS_PID"
for i in $(seq 1 400); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.1; done
lpstat -r 2>/dev/null | grep -q "is running" || fail "the spooler did not come back after its reload"
before="$(cups_jobs probe | wc -l)"
answer="$(within 15 timeout 60 "$probe" again "$one" 3)"
expect "two passes with a closed connection between them" "$(printf 'ready %s\nready %s' \
  "$(wc -c <"$one")" "$(wc -c <"$one")")" "$answer"
cups_jobs_done || fail "the two jobs did not finish"
expect "jobs printed by the two passes" "$((before + 2))" "$(cups_jobs probe | wc -l)"

echo "PASS: $(basename "$0")"
