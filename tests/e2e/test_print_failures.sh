#!/usr/bin/env bash
# The reader in tmux when printing does not simply work. Nothing fails in silence: without a
# spooler, or with a queue that rejects jobs or that a person stopped, a short message says so
# and any key brings the viewer back; a queue whose new jobs an administrator holds gets the job
# without a paper screen. A queue its error policy stopped on missing paper shows the
# paper screen once; after a key the job waits in the queue and prints in full once the queue is
# started. A report of an empty tray is no paper screen. When the paper runs out while a pass is
# being spooled, the paper screen comes and, after a key, exactly one whole copy is printed. Q
# while a pass is spooled cancels its job.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
source "$(dirname "$0")/print_lib.sh"
e2e_init "${1:-}"
trap 'rc=$?; [ $rc -ne 0 ] && cups_show_log; cups_stop; e2e_cleanup' EXIT

first_line="The manual of the reader"
dir="$(e2e_dir)"
printf '%s\r\nSecond line of the manual\r\n' "$first_line" >"$dir/MANUAL.TXT"
order="$dir/ORDERFRM.TXT"
for i in $(seq 1 70); do printf 'Order form line %d\r\n' "$i"; done >"$order"

# Opens the print menu and chooses the order form.
choose_order_form() {
  e2e_keys p
  e2e_wait_text "$PRINT_MENU_LINE"
  e2e_keys 2
}

# Any key ends the message and brings the viewer back.
end_message() {
  print_settle
  e2e_keys Space
  e2e_wait_text "$PRINT_HELP_LINE" 10
  e2e_wait_text "$first_line"
}

# 1. No spooler at all.
CUPS_SERVER="$E2E_WORK/no-spooler.sock" print_use_spooler
e2e_start "$dir"
e2e_wait_text "$PRINT_HELP_LINE"
choose_order_form
print_expect_message "Sorry, no printer is available." "The print spooler is not running."
end_message
e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status without a spooler" 0 "$E2E_STATUS"
e2e_stop

E2E_BIN="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
cups_start || e2e_fail "the private print spooler could not be started"
cups_add_queue reader || e2e_fail "the queue could not be made"
lpadmin -p reader -o printer-error-policy=abort-job
print_use_spooler
e2e_start "$dir"
e2e_wait_text "$PRINT_HELP_LINE"
printed=0  # jobs the queue has printed so far

# 2. A queue that rejects jobs, and one that a person stopped.
cupsreject reader
choose_order_form
print_expect_message "Sorry, the printer is not ready." "The printer reader does not accept jobs."
end_message
cupsaccept reader
cupsdisable reader
choose_order_form
print_expect_message "Sorry, the printer is not ready." "The printer reader has been stopped."
end_message
cupsenable reader
e2e_expect_eq "jobs queued after the refusals" "" "$(lpstat -o)"
e2e_expect_eq "jobs printed after the refusals" "$printed" "$(cups_jobs reader | wc -l)"

# An administrator holds the queue's new jobs (reason hold-new-jobs): that is the spooler's
# business, no paper trouble: no paper screen, and the job goes to the queue like any other.
cupsdisable --hold reader
lpstat -l -p reader | grep -q hold-new-jobs || e2e_fail "the queue does not report hold-new-jobs"
print_order_form "$first_line"
e2e_screen | grep -qF "OUT OF PAPER" && e2e_fail "held new jobs showed the paper screen"
cupsenable --release reader
cups_jobs_done || e2e_fail "the job sent while new jobs were held did not finish"
printed=$((printed + 1))
e2e_expect_eq "jobs printed after the hold" "$printed" "$(cups_jobs reader | wc -l)"

# 3. An empty tray reported by the last job is no reason for the paper screen.
cups_mode reader report
printf 'tray\r\n' | lp -d reader -t TRAY >/dev/null
cups_jobs_done || e2e_fail "the job that reports the tray did not finish"
lpstat -l -p reader | grep -q media-empty-report || e2e_fail "no report of the empty tray"
printed=$((printed + 1))
print_order_form "$first_line"
e2e_screen | grep -qF "OUT OF PAPER" && e2e_fail "a report of an empty tray showed the paper screen"
cups_jobs_done || e2e_fail "the job with the report did not finish"
printed=$((printed + 1))
cmp <(print_layout "$order") "$(cups_job_file reader "$(print_last_job reader)")" ||
  e2e_fail "the order form was not printed with the tray reported empty"
cups_mode reader ok

# 4. The paper runs out and the error policy stops the queue: the paper screen once; after a key
# the viewer comes back and the job waits in the queue; it prints in full once the queue is
# started again.
lpadmin -p reader -o printer-error-policy=stop-printer
cups_mode reader paper
printf 'before\r\n' | lp -d reader -t BEFORE >/dev/null
cups_wait_printer reader "disabled" || e2e_fail "the queue did not stop"
choose_order_form
e2e_wait_text "THE PRINTER IS OUT OF PAPER OR YOU TURNED IT"
e2e_expect_eq "status line on the paper screen" "$PRINT_STATUS_LINE" "$(e2e_row 25)"
print_settle
e2e_keys Space
e2e_wait_text "$PRINT_HELP_LINE" 10
e2e_wait_text "$first_line"
e2e_expect_eq "jobs the stopped queue holds" 2 "$(lpstat -o reader | wc -l)"
cups_mode reader ok
cupsenable reader
cups_jobs_done || e2e_fail "the held jobs did not print once the queue was started"
printed=$((printed + 2))
e2e_expect_eq "jobs printed once the queue was started" "$printed" "$(cups_jobs reader | wc -l)"
cmp <(print_layout "$order") "$(cups_job_file reader "$(print_last_job reader)")" ||
  e2e_fail "the held order form was not printed in full"
lpadmin -p reader -o printer-error-policy=abort-job

# A long order form keeps a printing pass going long enough to act in the middle of it: more
# bytes than the connection to a stopped spooler holds, so that the pass waits for it.
long=20000
for i in $(seq 1 "$long"); do printf 'L%d: a line of the long order form\r\n' "$i"; done >"$order"

# 5. The paper runs out while the pass is being spooled: a job the printer was printing reports
# it. (The spooler is held still for a moment, so that this happens in the middle of the pass.)
# The pass's job is dropped; after the key exactly one whole copy is printed.
cups_mode reader hold
printf 'blocker\r\n' | lp -d reader -t BLOCKER >/dev/null
cups_wait_printer reader "now printing" || e2e_fail "the blocking job did not start"
choose_order_form
cut="$(print_wait_incoming reader)"
kill -STOP "$CUPS_PID"
cups_mode reader ok
cups_release reader paper
sleep 0.5
kill -CONT "$CUPS_PID"
e2e_wait_text "THE PRINTER IS OUT OF PAPER OR YOU TURNED IT" 15
print_settle
e2e_keys Space
e2e_wait_text "$PRINT_HELP_LINE" 30
cups_jobs_done || e2e_fail "the job after the paper screen did not finish"
rm -f "$CUPS_DIR/out/reader.go"
printed=$((printed + 1))
e2e_expect_eq "jobs printed after the paper ran out" "$printed" "$(cups_jobs reader | wc -l)"
grep -a "\[Job $cut\]" "$CUPS_DIR/log/error_log" | grep -qi "cancel" ||
  e2e_fail "the pass the paper cut off (job $cut) was not cancelled: $(grep -a "\[Job $cut\]" "$CUPS_DIR/log/error_log" | grep -v '^D' | tail -5)"
# The pass after the paper screen goes on numbering the pages where the cut one stopped; apart
# from the numbers it is the whole order form, once.
cmp <(print_layout "$order" | print_without_numbers) \
  <(print_without_numbers <"$(cups_job_file reader "$(print_last_job reader)")") ||
  e2e_fail "the order form was not printed whole after the paper screen"

# 6. Q while the pass is being spooled: the job is cancelled and nothing of it is printed.
choose_order_form
stopped="$(print_wait_incoming reader)"
e2e_keys q
e2e_wait_text "$PRINT_HELP_LINE" 10
e2e_wait_text "$first_line"
e2e_expect_eq "jobs queued after Q" "" "$(lpstat -o)"
e2e_expect_eq "jobs printed after Q" "$printed" "$(cups_jobs reader | wc -l)"
grep -a "\[Job $stopped\]" "$CUPS_DIR/log/error_log" | grep -qi "cancel" ||
  e2e_fail "the job Q stopped was not cancelled"

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_eq "standard error" "" "$(e2e_stderr)"
e2e_pass
