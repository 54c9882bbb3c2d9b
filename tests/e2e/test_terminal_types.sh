#!/usr/bin/env bash
# The file message on terminals of each kind of colour support and in a locale without UTF-8:
# the same text, light grey on black in the colours each terminal can show (the xterm palette's
# 248 on 16 where it has 256 colours, ANSI white on black where it has 8, the terminal's own
# colours where it has none), and the terminal given back as it was.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

trimmed_rows() {
  e2e_screen | sed -n '10,14p' | sed 's/ *$//'
}
expected_rows="$(printf '%s\n' \
  "           Sorry, I can't find the file MANUAL.TXT.  This file" \
  "           must be available in this directory.  Please copy" \
  "           the file MANUAL.TXT to this directory or reinstall." \
  "" \
  "                          PRESS ANY KEY TO END")"

# TERM, LANG, the look of the message's first character (row 10, column 12).
while read -r term lang style; do
  dir="$(e2e_dir)"
  e2e_start "$dir" "$term" "$lang"
  e2e_wait_text "PRESS ANY KEY TO END"
  e2e_expect_eq "message rows on $term, $lang" "$expected_rows" "$(trimmed_rows)"
  e2e_expect_eq "message colours on $term, $lang" "$style" "$(e2e_cell_style 10 12)"
  e2e_expect_eq "key line colours on $term, $lang" "$style" "$(e2e_cell_style 14 27)"
  e2e_keys Escape
  e2e_wait_exit
  e2e_expect_eq "exit status on $term, $lang" 0 "$E2E_STATUS"
  e2e_expect_eq "standard error on $term, $lang" "" "$(e2e_stderr)"
  e2e_expect_tty_restored
  tmux -L "$E2E_SOCKET" kill-server
done <<'CASES'
tmux-256color C.UTF-8 fg=248 bg=16
xterm-256color C.UTF-8 fg=248 bg=16
screen C.UTF-8 fg=7 bg=0
linux C.UTF-8 fg=7 bg=0
vt100 C.UTF-8 fg=default bg=default
tmux-256color C fg=248 bg=16
CASES

e2e_pass
