#!/usr/bin/env bash
# A manual whose bytes include escape sequences, BEL, NUL and bytes above 127 is shown as code
# page 437 glyphs: nothing of it reaches the terminal as a control sequence.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

dir="$(e2e_dir)"
{
  printf 'Title: \033]0;HACKED-TITLE\007 end\r\n'
  printf 'Clear: \033[2J\033[H\033[31mred\033[0m end\r\n'
  printf 'Bell and NUL: \007\000X end\r\n'
  printf 'High: \200\201\340\341\342\260\333\376 end\r\n'
  printf 'Controls: \001\002\003\004\013\014\016\017\030\031\032\177 end\r\n'
} >"$dir/MANUAL.TXT"

e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"
title_before="$(tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_PANE" '#{pane_title}')"

export LC_ALL=C.UTF-8
# The text inside the frame, without trailing spaces.
row() { e2e_row "$1" | sed 's/^.//; s/.$//; s/ *$//'; }
e2e_expect_eq "escape sequence as glyphs" "Title: ←]0;HACKED-TITLE• end" "$(row 2)"
e2e_expect_eq "screen-clearing sequence as glyphs" "Clear: ←[2J←[H←[31mred←[0m end" "$(row 3)"
e2e_expect_eq "BEL and NUL" "Bell and NUL: • X end" "$(row 4)"
e2e_expect_eq "bytes above 127" "High: ÇüαßΓ░█■ end" "$(row 5)"
# The Ctrl-Z ends the line: ReadFileLine drops only a Ctrl-Z at the very end, so it stays as →.
e2e_expect_eq "control characters" "Controls: ☺☻♥♦♂♀♫☼↑↓→⌂ end" "$(row 6)"
# The document did not reach the terminal: its title and the frame are intact.
e2e_expect_eq "row 1" "╔═[F3-Search]═══════════════════[ MANUAL.TXT ]═════════════════════════════════╗" "$(e2e_row 1)"
title_after="$(tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_PANE" '#{pane_title}')"
e2e_expect_eq "pane title" "$title_before" "$title_after"
case "$title_after" in *HACKED*) e2e_fail "the document set the terminal title" ;; esac

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_tty_restored
e2e_pass
