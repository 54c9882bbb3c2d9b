#!/usr/bin/env bash
# Frames sent piece by piece (scrolled bands, changed cells, colour runs written out of order)
# leave the same screen as one drawn afresh: after each key the screen, colours and cursor
# included, is compared with the screen the reader draws from scratch after the terminal was too
# small for a moment. On terminals of each kind of colour support (one that claims to move on at
# once after its last column among them) and in a locale without UTF-8.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# Where the cursor is when it shows ("hidden" when not: a hidden cursor stays wherever the last
# frame left it). A terminal that cannot hide its cursor shows it wherever the last frame left
# it, so there only the screen counts.
cursor() {
  local c
  c="$(e2e_cursor)"
  [ "${c##* }" = 1 ] && [ "$hides" = yes ] && echo "$c" || echo hidden
}

# The screen (with colours) and the cursor once nothing has changed for a moment.
settled() {
  local last="" now i
  for i in $(seq 1 100); do
    now="$(e2e_screen_colors; cursor)"
    [ "$now" = "$last" ] && { echo "$now"; return 0; }
    last="$now"
    sleep 0.08
  done
  e2e_fail "the screen did not settle"
}

redrawn() {
  e2e_repaint
  settled
}

dir="$(e2e_dir)"
{
  for i in $(seq 1 120); do
    case $((i % 7)) in
      0) printf '\r\n' ;;
      3) printf 'Row %d\twith\ttabs\tand a long tail %s\r\n' "$i" "$(printf 'x%.0s' $(seq 1 $((i % 90))))" ;;
      *) printf 'Line %d of the text, %s\r\n' "$i" "$(printf 'word %.0s' $(seq 1 $((i % 13))))" ;;
    esac
  done
} >"$dir/MANUAL.TXT"

while read -r term lang hides; do
  e2e_start "$dir" "$term" "$lang"
  e2e_wait_text "Line 1 of the text"
  for keys in Down Down Down Up PageDown Up Right Right PageUp End Up Home \
    "F3 f i n d"; do
    # shellcheck disable=SC2086
    e2e_keys $keys
    shown="$(settled)"
    e2e_expect_eq "screen after $keys on $term, $lang" "$(redrawn)" "$shown"
  done
  e2e_keys Escape Escape
  e2e_wait_exit
  e2e_expect_eq "exit status on $term, $lang" 0 "$E2E_STATUS"
  e2e_expect_tty_restored
  e2e_stop
done <<'CASES'
tmux-256color C.UTF-8 yes
xterm-256color C.UTF-8 yes
screen C.UTF-8 yes
linux C.UTF-8 yes
vt100 C.UTF-8 no
ansi C.UTF-8 no
tmux-256color C yes
CASES

e2e_pass
