#!/usr/bin/env bash
# Text typed in UTF-8 reaches the reader as code page 437 characters: "é" typed into the search
# field shows as é and finds the document's byte 130 (é in code page 437). A character the code
# page lacks (€) shows in the field as itself and is one character to Backspace; in a code page
# 437 manual it is found nowhere. In the C locale a byte above 127 is Alt with a letter.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

dir="$(e2e_dir)"
{
  for i in $(seq 1 40); do
    if [ "$i" = 30 ]; then printf 'Line 30: Caf\202 au lait\r\n'; else printf 'Line %d\r\n' "$i"; fi
  done
} >"$dir/MANUAL.TXT"

e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_keys F3
e2e_wait_text "Enter Search Text:"
e2e_text "caf€"
e2e_wait_text "│caf€ "
e2e_expect_eq "cursor after the typed text" "35 5 1" "$(e2e_cursor)"
# Backspace takes the € away whole.
e2e_keys BSpace
e2e_wait_text "│caf "
e2e_text "é"
e2e_wait_text "│café "
# The field's cursor stands after the four characters (column 32 + 4, 1-based).
e2e_expect_eq "cursor after the typed text" "35 5 1" "$(e2e_cursor)"

e2e_keys Enter
e2e_wait_gone "Enter Search Text:"
# Lines 19-40 fill the window; the hit on line 30 is row 13, highlighted from column 11 ("Café").
e2e_expect_eq "hit row" "$(printf '║Line 30: Café au lait%57s▒' '')" "$(e2e_row 13)"
e2e_expect_eq "highlight on C" "fg=16 bg=248" "$(e2e_cell_style 13 11)"
e2e_expect_eq "highlight on é" "fg=16 bg=248" "$(e2e_cell_style 13 14)"
e2e_expect_eq "after the highlight" "fg=231 bg=19" "$(e2e_cell_style 13 15)"

# A search text with a character beyond the code page finds nothing in a code page 437 manual,
# not even the stand-in the character shows as where the terminal cannot show it.
e2e_keys F3
e2e_wait_text "Enter Search Text:"
e2e_wait_text "│CAFé "
e2e_keys M-c
e2e_wait_gone "│CAFé "
e2e_text "ё"
e2e_wait_text "│ё "
e2e_keys Enter
e2e_wait_text "Match not found!"
e2e_keys Enter
e2e_wait_gone "Match not found!"

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_tty_restored
e2e_stop

# In a locale without characters above 127 (C), a byte above 127 is the form Alt takes on a
# terminal with a meta key: 0xE3 is Alt+C, which clears the field; typing goes on after it.
e2e_start "$dir" tmux-256color C
e2e_wait_text "[ MANUAL.TXT ]"
e2e_keys F3
e2e_wait_text "Enter Search Text:"
e2e_text "abc"
e2e_wait_text "xabc "
tmux -L "$E2E_SOCKET" send-keys -t "$E2E_PANE" -H e3 || e2e_fail "tmux send-keys -H e3"
e2e_wait_gone "xabc "
e2e_text "q"
e2e_wait_text "Enter Search Text: xq "
e2e_keys Escape
e2e_wait_gone "Enter Search Text:"
e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status in the C locale" 0 "$E2E_STATUS"
e2e_expect_tty_restored
e2e_pass
