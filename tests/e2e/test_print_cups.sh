#!/usr/bin/env bash
# Printing from the real reader through a real spooler. A private cupsd holds one raw queue, made
# the default; the reader reaches it through CUPS_SERVER. P then 2 prints the order form: the
# bytes that reach the queue are the page layout of the order form, exactly, in a job named
# ORDERFRM.TXT, and the viewer comes back; P then 1 prints the manual as MANUAL.TXT. A disabled
# queue gets nothing: a message says the printer is not ready, and a key brings the viewer back.
# When the spooler reports that the paper ran out, P then 2 shows the paper screen; after a key
# the order form is printed again in full.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
source "$(dirname "$0")/print_lib.sh"
e2e_init "${1:-}"
trap 'rc=$?; [ $rc -ne 0 ] && cups_show_log; cups_stop; e2e_cleanup' EXIT

cups_start || e2e_fail "the private print spooler could not be started"
cups_add_queue reader || e2e_fail "the queue could not be made"
lpadmin -p reader -o printer-error-policy=abort-job

print_use_spooler

dir="$(e2e_dir)"
printf 'The manual of the reader\r\nSecond line of the manual\r\n' >"$dir/MANUAL.TXT"
# 70 lines: one page-number block. Line 3 carries a TAB and code page 437 characters, which the
# printer gets unchanged.
order_line() {
  if [ "$1" = 3 ]; then printf 'Name:\t\304\304\304\304 (%d)' "$1"; else printf 'Order form line %d' "$1"; fi
}
for i in $(seq 1 70); do order_line "$i"; printf '\r\n'; done >"$dir/ORDERFRM.TXT"

# The printed layout: 4 blank lines, 58 lines, a blank line, the page number from column 38, six
# blank lines, the rest.
expected="$E2E_WORK/expected"
{
  printf '\r\n\r\n\r\n\r\n'
  for i in $(seq 1 70); do
    if [ "$i" -gt 1 ] && [ $(((i - 1) % 58)) -eq 0 ]; then
      printf '\r\n%37s(%02d)\r\n\r\n\r\n\r\n\r\n\r\n\r\n' '' $(((i - 1) / 58))
    fi
    order_line "$i"
    printf '\r\n'
  done
} >"$expected"

help_line="$PRINT_HELP_LINE"
menu_line="$PRINT_MENU_LINE"
status_line="$PRINT_STATUS_LINE"
first_line="The manual of the reader"

e2e_start "$dir"
e2e_wait_text "$help_line"

# 1. A ready queue prints the order form as it must look, as a job named after it; the manual is
# printed as MANUAL.TXT.
print_order_form "$first_line"
cups_jobs_done || e2e_fail "the job did not finish"
cmp "$expected" "$(cups_output_file reader)" >&2 ||
  e2e_fail "the queue did not receive the order form's page layout (od -c of both: $(od -c "$expected" | head -5); $(od -c "$(cups_output_file reader)" | head -5))"
e2e_keys p
e2e_wait_text "$menu_line"
e2e_keys 1
e2e_wait_gone "$menu_line" 20
e2e_wait_text "$help_line" 20
cups_jobs_done || e2e_fail "the manual's job did not finish"
cmp <(print_layout "$dir/MANUAL.TXT") "$(cups_job_file reader "$(print_last_job reader)")" ||
  e2e_fail "the manual was not printed as it must look"
e2e_expect_eq "the jobs' titles" "ORDERFRM.TXT MANUAL.TXT" "$(cups_titles reader | tr '\n' ' ' | sed 's/ $//')"
: >"$(cups_output_file reader)"

# 2. A disabled queue: nothing is queued, and a message says why.
cupsdisable reader
e2e_keys p
e2e_wait_text "$menu_line"
e2e_keys 2
print_expect_message "Sorry, the printer is not ready." "The printer reader has been stopped."
e2e_screen | grep -qF "OUT OF PAPER" && e2e_fail "a disabled queue showed the paper screen"
e2e_expect_eq "jobs queued for the disabled queue" "" "$(lpstat -o)"
print_settle
e2e_keys Space
e2e_wait_text "$help_line" 10
e2e_wait_text "$first_line"
cmp /dev/null "$(cups_output_file reader)" >&2 || e2e_fail "the disabled queue printed something"
cupsenable reader

# 3. The paper runs out while the spooler prints a job; the next P, 2 meets the paper screen.
cups_mode reader paper
print_order_form "$first_line"
cups_jobs_done || e2e_fail "the failing job did not end"
cups_wait_printer reader "out of paper" || e2e_fail "the spooler did not report the paper"
cups_mode reader ok
# The two tones: the terminal's bells, heard as two (tmux notes each bell it can tell apart), and
# sounded once the message is on the screen.
bells="$E2E_WORK/bells"
output="$E2E_WORK/output"
tmux -L "$E2E_SOCKET" set-option -g bell-action any
tmux -L "$E2E_SOCKET" set-option -g monitor-bell on
tmux -L "$E2E_SOCKET" set-hook -g alert-bell "run-shell 'date +%s.%N >>$bells'"
e2e_keys p
e2e_wait_text "$menu_line"
e2e_output_start "$output"
e2e_keys 2
e2e_wait_text "THE PRINTER IS OUT OF PAPER OR YOU TURNED IT"
print_settle
e2e_output_stop
e2e_expect_eq "bells heard" 2 "$(wc -l <"$bells" 2>/dev/null || echo 0)"
gap="$(awk 'NR == 1 { first = $1 } NR == 2 { printf "%d", ($1 - first) * 1000 }' "$bells")"
((gap >= 150)) || e2e_fail "the two bells came $gap ms apart"
perl -0777 -ne 'exit !(/OUT OF PAPER.*\a/s && !/\a.*OUT OF PAPER/s)' "$output" ||
  e2e_fail "a bell rang before the paper message was on the screen"
e2e_expect_eq "paper screen, row 5" \
  "                THE PRINTER IS OUT OF PAPER OR YOU TURNED IT" "$(e2e_row 5 | sed 's/ *$//')"
e2e_expect_eq "paper screen, row 6" \
  "                OFF! -- ADJUST THE PROBLEM THEN HIT A KEY" "$(e2e_row 6 | sed 's/ *$//')"
e2e_expect_eq "status line on row 25" "$status_line" "$(e2e_row 25)"
e2e_expect_eq "jobs queued at the paper screen" "" "$(lpstat -o)"
# A key restarts the pass; the viewer comes back once the order form has gone out again.
e2e_keys Space
e2e_wait_gone "THE PRINTER IS OUT OF PAPER" 20
e2e_wait_text "$help_line" 20
cups_jobs_done || e2e_fail "the job after the paper screen did not finish"
cmp "$expected" "$(cups_output_file reader)" >&2 ||
  e2e_fail "the order form was not printed in full, once, after the paper screen"

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_eq "standard error" "" "$(e2e_stderr)"
e2e_pass
