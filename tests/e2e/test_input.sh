#!/usr/bin/env bash
# Terminal input that is not a key press never acts as one, and the keypad acts as a PC's:
# - mouse reports in every form (X10, its UTF-8 extension, urxvt, SGR) and focus reports print
#   nothing and change nothing, in the text and in the search field;
# - a bracketed paste types its text into the search field without pressing Enter;
# - 130 bytes that are not UTF-8 (Latin-1 "é"), typed one by one, leave the reader running;
# - the keypad's application codes move as the PC's cursor keys do: ESC O r is Down, ESC O s
#   PgDn, ESC O x Up, ESC O y PgUp, ESC O w Home, ESC O q End, in every terminal family; PuTTY's
#   ESC [ D is Ctrl+Left.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

dir="$(e2e_dir)"
for i in $(seq 1 200); do printf 'Line %d of the manual\r\n' "$i"; done >"$dir/MANUAL.TXT"

# Sends bytes given in hex, in one write.
send_hex() {
  tmux -L "$E2E_SOCKET" send-keys -t "$E2E_PANE" -H "$@" || e2e_fail "tmux send-keys -H $*"
}

# The manual's lines that the window shows.
view() {
  e2e_screen | grep -o 'Line [0-9]* of' | tr '\n' ' '
}

# Waits until the window shows the lines $1.
wait_view() {
  local want="$1" what="$2" i
  for i in $(seq 1 100); do
    [ "$(view)" = "$want" ] && return 0
    sleep 0.05
  done
  e2e_fail "$what: the window shows $(view), not $want"
}

# Every form of mouse report, and the focus reports: a press and a release at column 80, row 17.
mouse_reports() {
  send_hex 1b 5b 4d 20 70 31                         # X10: ESC [ M, button, column, row
  send_hex 1b 5b 4d 23 70 31                         # X10 release
  send_hex 1b 5b 4d 20 c2 80 31                      # UTF-8 extended, column 96
  send_hex 1b 5b 33 32 3b 38 30 3b 31 37 4d          # urxvt: ESC [ 32;80;17 M
  send_hex 1b 5b 3c 30 3b 38 30 3b 31 37 4d          # SGR press: ESC [ < 0;80;17 M
  send_hex 1b 5b 3c 30 3b 38 30 3b 31 37 6d          # SGR release
  send_hex 1b 5b 3c 36 35 3b 31 30 3b 31 30 4d       # SGR wheel down
  send_hex 1b 5b 49 1b 5b 4f                         # focus in, focus out
}

e2e_start "$dir"
e2e_wait_text "Line 1 of the manual"
sleep 0.5  # the first screen settles (the scroll markers follow the scan of the file)
first="$(e2e_screen)"
mouse_reports
sleep 0.5
[ "$(e2e_screen)" = "$first" ] || e2e_fail "a mouse or focus report changed the screen:
$(e2e_screen)"

# The windows after Down and PgDn, for comparison with the keypad's codes.
top="$(view)"
e2e_keys Down
e2e_wait_gone "Line 1 of the manual"
down="$(view)"
e2e_keys Up
wait_view "$top" "Up after Down"
e2e_keys NPage
e2e_wait_gone "Line 2 of the manual"
pagedown="$(view)"
e2e_keys PPage
wait_view "$top" "PgUp after PgDn"

send_hex 1b 4f 72  # keypad 2
wait_view "$down" "keypad 2 (ESC O r)"
send_hex 1b 4f 78  # keypad 8
wait_view "$top" "keypad 8 (ESC O x)"
send_hex 1b 4f 73  # keypad 3
wait_view "$pagedown" "keypad 3 (ESC O s)"
send_hex 1b 4f 79  # keypad 9
wait_view "$top" "keypad 9 (ESC O y)"
first="$(e2e_screen)"

# In the search field: reports type nothing, a paste types its text and presses nothing.
e2e_keys F3
e2e_wait_text "Enter Search Text: │ "
field="$(e2e_screen)"
mouse_reports
sleep 0.5
[ "$(e2e_screen)" = "$field" ] || e2e_fail "a mouse or focus report typed into the search field:
$(e2e_screen)"
# ESC [ 200 ~ "Line 7" CR LF ESC [ 201 ~
send_hex 1b 5b 32 30 30 7e 4c 69 6e 65 20 37 0d 0a 1b 5b 32 30 31 7e
e2e_wait_text "│Line 7 "
sleep 0.3
e2e_screen | grep -qF "Enter Search Text:" || e2e_fail "the paste pressed Enter"
e2e_keys Escape
e2e_wait_gone "Enter Search Text:"

# Latin-1 in a UTF-8 locale, one byte at a time: dropped, and never taken for a hang-up.
for i in $(seq 1 130); do
  send_hex e9
  sleep 0.01
done
sleep 0.3
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the reader ended after bytes that are not UTF-8"
[ "$(e2e_screen)" = "$first" ] || e2e_fail "bytes that are not UTF-8 changed the screen"
e2e_keys Down
wait_view "$down" "Down after the bytes"

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_tty_restored
e2e_expect_no_input_left
e2e_stop

# The keypad is the same in every terminal family, whatever its description calls the keys
# (mlterm's names them by VT100 place: its 1 is "upper left"); with PuTTY's arrows in application
# mode, its normal form of Left (ESC [ D) is Ctrl+Left, which goes back to the first column.
for term in xterm rxvt-unicode st mlterm putty; do
  e2e_start "$dir" "$term"
  e2e_wait_text "Line 1 of the manual"
  send_hex 1b 4f 73  # keypad 3: PgDn
  wait_view "$pagedown" "$term: keypad 3 (ESC O s)"
  send_hex 1b 4f 77  # keypad 7: Home
  wait_view "$top" "$term: keypad 7 (ESC O w)"
  send_hex 1b 4f 71  # keypad 1: End
  e2e_wait_text "Line 200 of the manual"
  send_hex 1b 4f 77
  wait_view "$top" "$term: keypad 7 after End"
  e2e_keys Right Right Right
  e2e_wait_text "║e 1 of the manual"
  if [ "$term" = putty ]; then
    send_hex 1b 5b 44  # Ctrl+Left
    e2e_wait_text "║Line 1 of the manual"
  fi
  e2e_keys Escape
  e2e_wait_exit
  e2e_expect_eq "$term: exit status" 0 "$E2E_STATUS"
  e2e_stop
done
e2e_pass
