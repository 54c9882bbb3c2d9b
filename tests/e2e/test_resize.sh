#!/usr/bin/env bash
# A terminal smaller than 80 x 23 shows a notice instead of the screen; once it is large enough
# again the whole screen comes back unchanged. A larger terminal shows the screen at the top
# left and nothing else. The reader goes on working throughout.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

message_rows() {
  e2e_screen | sed -n '10,14p' | cut -c1-80 | sed 's/ *$//'
}

dir="$(e2e_dir)"
e2e_start "$dir"
e2e_wait_text "PRESS ANY KEY TO END"
before="$(e2e_screen)"

for size in "79 25" "80 22" "40 10"; do
  e2e_resize $size
  e2e_wait_text "manual needs a terminal"
  e2e_wait_gone "PRESS ANY KEY TO END"
  e2e_expect_eq "cursor visible while the notice shows" 0 "$(e2e_cursor | cut -d' ' -f3)"
done
# The notice wraps at spaces and stays whole at any size down to 20 x 5, each line centred.
notice() { e2e_screen | sed 's/ *$//'; }
e2e_resize 39 14
e2e_wait_text "(this one is 39 x 14)"
e2e_expect_eq "notice at 39 x 14" "$(printf '%s\n' "" "" "" "" "" \
  "  manual needs a terminal of at least" "                80 x 23" \
  "         (this one is 39 x 14)" "" "" "" "" "" "")" "$(notice)"
e2e_resize 20 5
e2e_wait_text "(this one is 20 x 5)"
e2e_expect_eq "notice at 20 x 5" "$(printf '%s\n' "   manual needs a" "terminal of at least" \
  "      80 x 23" "(this one is 20 x 5)" "")" "$(notice)"

e2e_resize 80 25
e2e_wait_text "PRESS ANY KEY TO END"
e2e_expect_eq "screen after growing back" "$before" "$(e2e_screen)"
e2e_expect_eq "cursor after growing back" "0 14 1" "$(e2e_cursor)"

e2e_resize 100 30
e2e_wait_text "PRESS ANY KEY TO END"
sleep 0.3
# The 80 x 25 screen at the top left, blank beyond it.
e2e_expect_eq "rows 1-25, columns 1-80 in a larger terminal" "$before" \
  "$(e2e_screen | head -25 | cut -c1-80)"
# (Counted straight from the pipe: the rows below the PC screen are empty lines, which a command
# substitution would drop.)
e2e_expect_eq "rows of a 100 x 30 terminal" 30 "$(e2e_screen | wc -l)"
screen="$(e2e_screen)"
beyond="$( (echo "$screen" | head -25 | cut -c81-; echo "$screen" | tail -n +26) | tr -d ' \n')"
e2e_expect_eq "anything beyond the PC screen" "" "$beyond"
# Beyond the PC screen the terminal is only erased, in its own colours: no cell is painted there.
e2e_expect_eq "rows below the PC screen, with colours" "" \
  "$(e2e_screen_colors | sed -n '26,30p' | tr -d '\n')"

e2e_keys x
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_tty_restored

e2e_pass
