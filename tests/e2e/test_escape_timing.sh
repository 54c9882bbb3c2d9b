#!/usr/bin/env bash
# Escape and Alt told apart by time on a real terminal: in the search field, Escape with "c"
# right behind it is Alt+C (the field is cleared), Escape with "c" half a second later is Escape
# (the dialog closes); with ESCDELAY set longer than that pause, the late "c" still makes Alt+C,
# and a lone Escape waits that long.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

dir="$(e2e_dir)"
for i in $(seq 1 40); do printf 'Line %d\r\n' "$i"; done >"$dir/MANUAL.TXT"

# Opens the search dialog and types "abc" into it.
search_abc() {
  e2e_wait_text "[ MANUAL.TXT ]"
  e2e_keys F3
  e2e_wait_text "Enter Search Text:"
  e2e_text "abc"
  e2e_wait_text "│abc "
}

e2e_start "$dir"
search_abc
e2e_keys M-c  # Escape and "c" in one write
e2e_wait_gone "│abc "
e2e_wait_text "Enter Search Text: │ "
e2e_text "abc"
e2e_wait_text "│abc "
e2e_keys Escape
sleep 0.5
e2e_text "c"
e2e_wait_gone "Enter Search Text:"
e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_tty_restored
e2e_stop

# The same reader with ESCDELAY=1500.
real="$E2E_BIN"
E2E_BIN="$E2E_WORK/manual-escdelay"
printf '#!/bin/sh\nESCDELAY=1500 exec "%s" "$@"\n' "$real" >"$E2E_BIN"
chmod +x "$E2E_BIN"
e2e_start "$dir"
search_abc
e2e_keys Escape
sleep 0.5
e2e_text "c"
e2e_wait_gone "│abc "
e2e_wait_text "Enter Search Text: │ "
e2e_keys Escape
start=$(date +%s%N)
e2e_wait_gone "Enter Search Text:"
waited=$((($(date +%s%N) - start) / 1000000))
[ "$waited" -ge 1000 ] || e2e_fail "a lone Escape was taken after $waited ms, not ESCDELAY's 1500"
e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status with ESCDELAY" 0 "$E2E_STATUS"
e2e_expect_tty_restored
e2e_pass
