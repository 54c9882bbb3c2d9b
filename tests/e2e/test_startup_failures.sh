#!/usr/bin/env bash
# The reader refuses to start, with one line on standard error and status 1, when standard
# input is not a terminal or the terminal type is unknown or cannot place the cursor; the
# terminal is left as it was.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

dir="$(e2e_dir)"
status=0
(cd "$dir" && "$E2E_BIN" </dev/null >"$E2E_WORK/out" 2>"$E2E_WORK/err") || status=$?
e2e_expect_eq "exit status without a terminal" 1 "$status"
e2e_expect_eq "standard error without a terminal" "manual: standard input is not a terminal" \
  "$(cat "$E2E_WORK/err")"
e2e_expect_eq "standard output without a terminal" "" "$(cat "$E2E_WORK/out")"

# An unknown type, and types that cannot place the cursor (one that only scrolls, a printing
# terminal): refused before anything reaches the terminal, with what to do about it.
unknown="this system has no description of it (install its description, for example the package ncurses-term, or run with TERM=xterm-256color)"
no_cursor="it cannot place the cursor (run it in a terminal emulator, or with TERM=xterm-256color where the terminal is one)"
for case in "no-such-terminal:$unknown" "dumb:$no_cursor" "tty33:$no_cursor"; do
  term="${case%%:*}"
  why="${case#*:}"
  reader="$E2E_BIN"
  E2E_BIN="$(e2e_launcher late.sh "sleep 0.5; exec '$reader'")"
  e2e_start "$dir" "$term"
  E2E_BIN="$reader"
  e2e_output_start "$E2E_WORK/output"
  e2e_wait_exit
  e2e_expect_eq "exit status on $term" 1 "$E2E_STATUS"
  e2e_expect_eq "standard error on $term" "manual: cannot use the terminal type \"$term\": $why" \
    "$(e2e_stderr)"
  e2e_expect_eq "bytes sent to the terminal on $term" "" "$(od -An -c "$E2E_WORK/output")"
  e2e_expect_tty_restored
  e2e_stop
done

e2e_pass
