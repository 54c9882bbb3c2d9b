#!/usr/bin/env bash
# Without a manual in the directory the reader shows the file message and the key line at rows
# 10, 11, 12 and 14 from column 12 in light grey on black, waits without using the processor,
# ends on an arrow key with status 0 and leaves the terminal as it found it.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# The screen the reader must show: the message rows, every other row blank.
expected_screen() {
  local row
  for row in $(seq 1 25); do
    case $row in
      10) printf '%-80s\n' "           Sorry, I can't find the file MANUAL.TXT.  This file " ;;
      11) printf '%-80s\n' "           must be available in this directory.  Please copy    " ;;
      12) printf '%-80s\n' "           the file MANUAL.TXT to this directory or reinstall. " ;;
      14) printf '%-80s\n' "                          PRESS ANY KEY TO END                  " ;;
      *) printf '%80s\n' "" ;;
    esac
  done
}

dir="$(e2e_dir)"
# Another file is no manual.
printf 'Order form\r\n' >"$dir/ORDERFRM.TXT"
e2e_start "$dir"
e2e_wait_text "PRESS ANY KEY TO END"

diff <(expected_screen) <(e2e_screen) >&2 || e2e_fail "the screen differs from the file message (diff above)"

# Light grey (xterm 248, the nearest to VGA 170,170,170) on black (16) and nothing else: the
# colour codes in the captured screen.
codes="$(e2e_screen_colors | grep -oE $'\e\\[[0-9;]*m' | sed $'s/\e//' | sort -u | tr '\n' ' ')"
e2e_expect_eq "colour codes on the screen" "[38;5;248m [48;5;16m " "$codes"

# The cursor stands where the key line's line break left it: row 15, column 1, visible.
e2e_expect_eq "cursor (column row visible)" "0 14 1" "$(e2e_cursor)"

# Waiting for a key costs no processor time worth measuring, and with nothing changing on the
# screen nothing is sent to the terminal.
e2e_output_start "$E2E_WORK/idle-output"
start="$(e2e_cpu_ticks)"
sleep 3
end="$(e2e_cpu_ticks)"
e2e_output_stop
used=$((end - start))
[ "$used" -le 2 ] || e2e_fail "the waiting reader used $used clock ticks in 3 seconds"
sent="$(wc -c <"$E2E_WORK/idle-output")"
e2e_expect_eq "bytes sent to the terminal while waiting" 0 "$sent"

e2e_keys Down
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_eq "standard error" "" "$(e2e_stderr)"
e2e_expect_tty_restored
# The full screen is gone: the terminal shows the normal screen again.
e2e_wait_gone "PRESS ANY KEY TO END"

e2e_pass
