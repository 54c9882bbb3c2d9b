#!/usr/bin/env bash
# What the reader leaves behind. On terminals without an alternate screen (the Linux console,
# vt100) its last screen stays: rows 1 to 24 cleared, no document text, the help line, and the
# prompt on a line of its own below. The cursor's shape is given back only where it was changed:
# the reader asks the terminal for the user's shape first and, where the terminal does not say
# (tmux), ends with the terminal's default, ESC [ 0 SP q. The terminal's answers never reach the
# shell, not even when the reader ends before they arrive.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
reader="$E2E_BIN"

manual="$(e2e_dir)"
for i in $(seq 1 60); do printf 'Line %d of the text\r\n' "$i"; done >"$manual/MANUAL.TXT"
empty="$(e2e_dir)"

# --- the last screen on terminals without an alternate screen
for term in linux vt100; do
  e2e_start "$manual" "$term"
  e2e_wait_text "[ MANUAL.TXT ]"
  e2e_keys PageDown
  e2e_wait_text "Line 23 of the text"
  e2e_keys Escape
  e2e_wait_exit
  e2e_expect_eq "exit status on $term" 0 "$E2E_STATUS"
  e2e_expect_eq "document text left on $term" "" "$(e2e_screen | grep -F 'Line ')"
  # The screen scrolled up a line: the help line on row 24, the prompt's line below it.
  e2e_expect_eq "row 24 on $term" "$E2E_HELP_LINE" "$(e2e_row 24 | sed 's/ *$//')"
  e2e_expect_eq "cursor on $term" "0 24" "$(e2e_cursor | cut -d' ' -f1-2)"
  e2e_expect_tty_restored
  e2e_stop
done

# Starts the reader half a second late, with what the reader writes recorded from its start, and
# without echo meanwhile, so that keys may be typed ahead.
start_recorded() {
  printf '#!/bin/sh\nstty -echo; sleep 0.5; stty echo; exec "%s"\n' "$reader" >"$E2E_WORK/late.sh"
  chmod 755 "$E2E_WORK/late.sh"
  E2E_BIN="$E2E_WORK/late.sh"
  e2e_start "$1"
  E2E_BIN="$reader"
  e2e_output_start "$E2E_WORK/output"
}

# The DECSCUSR parameters in the output, in order, and the queries for the cursor's shape.
shapes() { perl -0777 -ne 'print join(",", /\e\[(\d*) q/g)' "$E2E_WORK/output"; }
queries() { perl -0777 -ne '$n = () = /\eP\$q q\e\\/g; print $n' "$E2E_WORK/output"; }
# The same, sent after the normal screen came back: at the very end.
shapes_at_end() { perl -0777 -ne 's/.*\e\[\?1049l//s and print join(",", /\e\[(\d*) q/g)' "$E2E_WORK/output"; }

# --- the viewer never shows a cursor: no shape sent, none asked for, none given back
start_recorded "$manual"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_keys Down Escape
e2e_wait_exit
e2e_output_stop
e2e_expect_eq "shapes sent by the viewer" "" "$(shapes)"
e2e_expect_eq "shape queries by the viewer" 0 "$(queries)"
e2e_expect_tty_restored
e2e_expect_no_input_left
e2e_stop

# --- the search field shows a cursor: asked for once before it is first shaped, the answers
# taken in without a trace in the field, the terminal's default given back at the end
start_recorded "$manual"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_keys F3
e2e_wait_text "Enter Search Text:"
e2e_text "abc"
e2e_wait_text "│abc "
e2e_expect_eq "search field" "│abc" "$(e2e_screen | grep -o '│abc *' | sed 's/ *$//')"
e2e_keys Escape
e2e_wait_gone "Enter Search Text:"
e2e_keys Escape
e2e_wait_exit
e2e_output_stop
e2e_expect_eq "shape queries" 1 "$(queries)"
e2e_expect_eq "shapes sent, the last one at the end" "3,0" "$(shapes)"
e2e_expect_eq "shapes sent after the normal screen came back" "0" "$(shapes_at_end)"
e2e_expect_tty_restored
e2e_expect_no_input_left
e2e_stop

# --- a key typed ahead ends the file message as soon as it shows, before the terminal has
# answered: the answers are read before the end all the same
start_recorded "$empty"
e2e_keys x
e2e_wait_exit
e2e_output_stop
e2e_expect_eq "typed ahead: exit status" 0 "$E2E_STATUS"
e2e_expect_eq "typed ahead: shapes sent" "3,0" "$(shapes)"
e2e_expect_tty_restored
e2e_expect_no_input_left
e2e_stop

e2e_pass
