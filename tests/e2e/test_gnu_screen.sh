#!/usr/bin/env bash
# GNU screen inside tmux at 80 x 25. Screen keeps a pending wrap across relative cursor moves
# (after a glyph in column 80, a move down and a glyph land on the start of the row below), so the
# frames must never count on a move ending it. The reader in screen must show, cell for cell and
# in the same colours, what it shows straight in tmux: the first screen, after moving through the
# text, and after a full repaint (a change of size). Once with screen's 256-colour terminal type,
# once with its default one (8 colours: there the text alone is compared). Skipped where GNU
# screen is not installed.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v screen >/dev/null || {
  echo "SKIP: GNU screen is not installed"
  exit 77
}
reader="$E2E_BIN"

# The screen (with colours, or as text) once nothing has changed for a moment.
settled() {
  local last="" now i
  for i in $(seq 1 100); do
    if [ "$1" = colors ]; then now="$(e2e_screen_colors)"; else now="$(e2e_screen)"; fi
    [ "$now" = "$last" ] && { echo "$now"; return 0; }
    last="$now"
    sleep 0.08
  done
  e2e_fail "the screen did not settle"
}

dir="$(e2e_dir)"
{
  for i in $(seq 1 150); do
    case $((i % 5)) in
      0) printf '\r\n' ;;
      2) printf 'Line %d reaches the frame %s\r\n' "$i" "$(printf 'y%.0s' $(seq 1 90))" ;;
      *) printf 'Line %d of the text, %s\r\n' "$i" "$(printf 'word %.0s' $(seq 1 $((i % 14))))" ;;
    esac
  done
} >"$dir/MANUAL.TXT"

mkdir -m 700 "$E2E_WORK/screens"
keys=(Down Down Down PageDown Up End PageUp Home)

# What the reader shows after each step: the first screen, each key, a full repaint.
walk() {
  local compare="$1" step
  e2e_wait_text "Line 1 of the text"
  settled "$compare"
  for step in "${keys[@]}" repaint; do
    if [ "$step" = repaint ]; then
      e2e_repaint
    else
      e2e_keys "$step"
    fi
    echo "--- after $step"
    settled "$compare"
  done
  e2e_keys Escape
  e2e_wait_exit
  e2e_stop
}

while read -r screen_term compare; do
  E2E_BIN="$reader"
  e2e_start "$dir" tmux-256color
  straight="$(walk "$compare")"

  printf 'startup_message off\nhardstatus ignore\naltscreen on\nautodetach off\n' >"$E2E_WORK/screenrc"
  [ "$screen_term" = default ] || printf 'term %s\n' "$screen_term" >>"$E2E_WORK/screenrc"
  E2E_BIN="$(e2e_launcher in_screen.sh "SCREENDIR='$E2E_WORK/screens' \
    exec screen -c '$E2E_WORK/screenrc' '$reader'")"
  e2e_start "$dir" tmux-256color
  in_screen="$(walk "$compare")"

  if [ "$in_screen" != "$straight" ]; then
    diff <(echo "$straight") <(echo "$in_screen") | head -40 >&2
    e2e_fail "in GNU screen (term $screen_term) the reader's screens differ from tmux's"
  fi
done <<'CASES'
screen-256color colors
default text
CASES

e2e_pass
