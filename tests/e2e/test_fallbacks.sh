#!/usr/bin/env bash
# The viewer's screen on terminals that lack something: 8 colours (bold for the bright half),
# no colours (bold and reverse video), and a locale without UTF-8 (ASCII and the terminal's
# line-drawing set instead of Unicode).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

dir="$(e2e_dir)"
{
  printf 'Caf\202 \001 \260\261\262 \333 end\r\n'
  for i in $(seq 1 40); do printf 'Line %d\r\n' "$i"; done
} >"$dir/MANUAL.TXT"

finish() {
  e2e_keys Escape
  e2e_wait_exit
  e2e_expect_eq "exit status on $1" 0 "$E2E_STATUS"
  e2e_expect_tty_restored
  tmux -L "$E2E_SOCKET" kill-server
}

unicode_row1="╔═[F3-Search]═══════════════════[ MANUAL.TXT ]═════════════════════════════════╗"
unicode_row2="$(printf '║Café ☺ ░▒▓ █ end%62s↑' '')"

# Frame and text (bright white on blue), vertical and horizontal scroll bar (blue on light
# grey), help line (bright white on blue): at 8 colours, then in monochrome.
looks_screen=("1 1 fg=7 bg=4 bold" "2 2 fg=7 bg=4 bold" "5 80 fg=4 bg=7" "24 3 fg=4 bg=7"
  "25 10 fg=7 bg=4 bold")
looks_vt100=("1 1 fg=default bg=default bold" "2 2 fg=default bg=default bold"
  "5 80 fg=default bg=default reverse" "24 3 fg=default bg=default reverse"
  "25 10 fg=default bg=default bold")

for term in screen vt100; do
  e2e_start "$dir" "$term" C.UTF-8
  e2e_wait_text "[ MANUAL.TXT ]"
  e2e_expect_eq "row 1 on $term" "$unicode_row1" "$(e2e_row 1)"
  e2e_expect_eq "row 2 on $term" "$unicode_row2" "$(e2e_row 2)"
  declare -n looks="looks_$term"
  for look in "${looks[@]}"; do
    read -r row column expected <<<"$look"
    e2e_expect_eq "cell $row,$column on $term" "$expected" "$(e2e_cell_style "$row" "$column")"
  done
  unset -n looks
  finish "$term"
done

# Without UTF-8: tmux records line-drawing characters by the key of the terminal's alternate
# set (l, q, k, x, ...), shifted out (SO) to that set; letters lose their accents.
e2e_start "$dir" tmux-256color C
e2e_wait_text "[ MANUAL.TXT ]"
e2e_expect_eq "row 1 without UTF-8" \
  "lq[F3-Search]qqqqqqqqqqqqqqqqqqq[ MANUAL.TXT ]qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqk" "$(e2e_row 1)"
e2e_expect_eq "row 2 without UTF-8" "$(printf 'xCafe o aa0 0 end%62s-' '')" "$(e2e_row 2)"
e2e_screen_colors | head -1 | grep -q $'\x0elq\x0f\\[F3-Search\\]' ||
  e2e_fail "the frame is not drawn with the line-drawing set"
e2e_expect_eq "frame colour without UTF-8" "fg=231 bg=19" "$(e2e_cell_style 1 1)"
finish "no UTF-8"

e2e_pass
