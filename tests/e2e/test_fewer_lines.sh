#!/usr/bin/env bash
# Terminals of 24 and 23 lines (80 x 24 is what most terminal emulators open at; a tmux window
# with its status line has 23). The 25 rows of the screen do not fit, so rows are left out: blank
# ones first, then the help line, then the top border. In the viewer at 24 lines the whole frame
# shows and the help line does not; at 23 the top border goes too. The keys, the search and the
# print menu work as at 25 lines, and while a document prints its status line ("PUSH 'Q' TO EXIT
# PRINT") stands on the terminal's last line. Below 23 lines the size notice shows.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
source "$(dirname "$0")/print_lib.sh"
e2e_init "${1:-}"
trap 'rc=$?; [ $rc -ne 0 ] && cups_show_log; cups_stop; e2e_cleanup' EXIT

cups_start || e2e_fail "the private print spooler could not be started"
cups_add_queue reader || e2e_fail "the queue could not be made"
print_use_spooler

dir="$(e2e_dir)"
for i in $(seq 1 60); do printf 'Line %02d of the manual\r\n' "$i"; done >"$dir/MANUAL.TXT"
# Long enough to be in the middle of the pass when the spooler is stopped.
for i in $(seq 1 20000); do printf 'L%d\r\n' "$i"; done >"$dir/ORDERFRM.TXT"

rows() { e2e_screen | sed -n "$1,$2p"; }

e2e_start "$dir"
e2e_wait_text "$PRINT_HELP_LINE"
full="$(e2e_screen)"
full_rows() { echo "$full" | sed -n "$1,$2p"; }

# 24 lines: rows 1-24 of the screen, the help line left out.
e2e_resize 80 24
e2e_wait_gone "$PRINT_HELP_LINE"
e2e_expect_eq "24 lines: the frame, title to bottom border" "$(full_rows 1 24)" "$(rows 1 24)"
e2e_expect_eq "24 lines: terminal rows" 24 "$(e2e_screen | wc -l)"

# The keys and the search work there.
e2e_keys Down
e2e_wait_text "Line 23 of the manual"
e2e_row 2 | grep -qF "║Line 02 of the manual" || e2e_fail "24 lines: Down did not move the window"
e2e_keys F3
e2e_wait_text "Enter Search Text:"
e2e_text "line 40"
e2e_keys Enter
e2e_wait_text "Line 40 of the manual"
e2e_wait_gone "Enter Search Text:"
e2e_keys Home
e2e_wait_text "Line 01 of the manual"

# 23 lines: the top border goes too; what the 24 lines showed below it.
sleep 0.3
at24="$(rows 2 24)"
e2e_resize 80 23
e2e_wait_gone "[ MANUAL.TXT ]"
e2e_expect_eq "23 lines: text rows and bottom border" "$at24" "$(rows 1 23)"

# Printing at 23 and at 24 lines: the menu, then the status line on the last line while the job
# waits for a spooler that has stopped; Q ends the job.
for lines in 23 24; do
  e2e_resize 80 "$lines"
  e2e_keys p
  e2e_wait_text "$PRINT_MENU_LINE"
  e2e_keys 2
  print_wait_incoming reader >/dev/null
  kill -STOP "$CUPS_PID"
  e2e_wait_text "PUSH   'Q'  TO EXIT PRINT"
  e2e_expect_eq "$lines lines: the status line on the last line" "$PRINT_STATUS_LINE" \
    "$(e2e_row "$lines")"
  e2e_screen | grep -qF "$PRINT_MENU_LINE" || e2e_fail "$lines lines: the menu went while printing"
  e2e_keys q
  e2e_wait_text "Line 01 of the manual" 8
  kill -CONT "$CUPS_PID"
  cancel -a reader 2>/dev/null
done

# Below 23 lines the notice; at 25 everything as it was.
e2e_resize 80 22
e2e_wait_text "manual needs a terminal of at least 80 x 23"
e2e_resize 80 25
e2e_wait_text "$PRINT_HELP_LINE"
e2e_expect_eq "25 lines again: the top border" "$(full_rows 1 1)" "$(e2e_row 1)"
e2e_expect_eq "25 lines again: the help line" "$(full_rows 25 25)" "$(e2e_row 25)"

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_eq "standard error" "" "$(e2e_stderr)"
e2e_expect_tty_restored
e2e_pass
