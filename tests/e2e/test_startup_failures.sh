#!/usr/bin/env bash
# The reader refuses to start, with one line on standard error and status 1, when standard
# input is not a terminal or the terminal type is unknown; the terminal is left as it was.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

dir="$(e2e_dir)"
status=0
(cd "$dir" && "$E2E_BIN" </dev/null >"$E2E_WORK/out" 2>"$E2E_WORK/err") || status=$?
e2e_expect_eq "exit status without a terminal" 1 "$status"
e2e_expect_eq "standard error without a terminal" "manual: standard input is not a terminal" \
  "$(cat "$E2E_WORK/err")"
e2e_expect_eq "standard output without a terminal" "" "$(cat "$E2E_WORK/out")"

e2e_start "$dir" no-such-terminal
e2e_wait_exit
e2e_expect_eq "exit status on an unknown terminal" 1 "$E2E_STATUS"
e2e_expect_eq "standard error on an unknown terminal" \
  'manual: cannot use the terminal type "no-such-terminal"' "$(e2e_stderr)"
e2e_expect_tty_restored

e2e_pass
