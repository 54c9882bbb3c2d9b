#!/usr/bin/env bash
# The print spooler stops answering (SIGSTOP) in the middle of a printing pass. The reader must
# not freeze: while it waits for the spooler it keeps the terminal alive (a smaller window shows
# its notice at once, the full size the screen again), it says within about 12 s that the printer
# is not ready, and a Q typed meanwhile ends the job at once. The jobs of both passes are
# cancelled at the spooler although it did not answer in time: none is left in its queue.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
source "$(dirname "$0")/print_lib.sh"
e2e_init "${1:-}"
trap 'rc=$?; [ $rc -ne 0 ] && cups_show_log; cups_stop; e2e_cleanup' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

cups_start || e2e_fail "the private print spooler could not be started"
cups_add_queue reader || e2e_fail "the queue could not be made"
print_use_spooler

first_line="The manual of the reader"
dir="$(e2e_dir)"
printf '%s\r\nSecond line of the manual\r\n' "$first_line" >"$dir/MANUAL.TXT"
# Long enough to be in the middle of the pass when the spooler stops.
for i in $(seq 1 20000); do printf 'L%d\r\n' "$i"; done >"$dir/ORDERFRM.TXT"

e2e_start "$dir"
e2e_wait_text "$PRINT_HELP_LINE"

# 1. The spooler stops; nothing is typed but the window changes size.
e2e_keys p
e2e_wait_text "$PRINT_MENU_LINE"
e2e_keys 2
print_wait_incoming reader >/dev/null
kill -STOP "$CUPS_PID"
stopped_at="$(now)"
e2e_resize 60 20
e2e_wait_text "manual needs a terminal of at least 80 x 23" 2
e2e_resize 80 25
e2e_wait_text "PRINTING DOCUMENT" 2
print_expect_message "Sorry, the printer is not ready." "The print spooler does not answer."
message_after="$(elapsed "$stopped_at")"
# The reader gives the spooler 10 s, then 2 s more for the cancel; a loaded machine adds a few
# seconds of its own. What this guards against is a wait without end.
awk -v t="$message_after" 'BEGIN { exit !(t <= 20) }' ||
  e2e_fail "the message came $message_after s after the spooler stopped"
e2e_running || e2e_fail "the reader ended"
print_settle
e2e_keys Space
e2e_wait_text "$PRINT_HELP_LINE" 5
e2e_wait_text "$first_line"
kill -CONT "$CUPS_PID"

# 2. The spooler stops again, and the user types Q: the job ends at once and quietly, though the
# spooler still does not answer.
e2e_keys p
e2e_wait_text "$PRINT_MENU_LINE"
e2e_keys 2
print_wait_incoming reader >/dev/null
kill -STOP "$CUPS_PID"
sleep 0.5
asked_at="$(now)"
e2e_keys q
e2e_wait_text "$PRINT_HELP_LINE" 6
e2e_wait_text "$first_line" 2
# Well before the 10 s the reader gives the spooler: the Q ended the wait.
quit_after="$(elapsed "$asked_at")"
awk -v t="$quit_after" 'BEGIN { exit !(t <= 8) }' || e2e_fail "Q took $quit_after s to end the job"
e2e_screen | grep -qF "Sorry" && e2e_fail "Q showed a message"
kill -CONT "$CUPS_PID"

# The cancel went out although the wait had been given up: once the spooler runs again, no job
# of either pass is left in its queue, and neither was printed.
for i in $(seq 1 50); do
  [ -z "$(lpstat -o reader 2>/dev/null)" ] && break
  sleep 0.1
done
e2e_expect_eq "jobs left in the queue" "" "$(lpstat -o reader 2>/dev/null)"
cups_jobs_done || e2e_fail "the jobs did not end"
e2e_expect_eq "jobs printed" "" "$(cups_jobs reader)"

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_eq "standard error" "" "$(e2e_stderr)"
e2e_pass "message $message_after s after the spooler stopped; Q ended the job in $quit_after s"
