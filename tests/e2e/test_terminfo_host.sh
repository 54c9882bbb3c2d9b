#!/usr/bin/env bash
# The terminal from its terminfo description alone: the reader links no curses library; a
# direct-colour terminal gets the VGA palette as RGB values; the terminal's own size wins over
# LINES and COLUMNS; and the cursor-style query goes out only where it is understood (not to GNU
# screen's type), the style being given back with the description's reset there; rxvt-unicode
# gets the cursor's shape though its description lacks the sequence.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# --- terminfo only: no curses library among the reader's shared libraries
libraries="$(ldd "$E2E_BIN")" || e2e_fail "ldd failed on $E2E_BIN"
e2e_expect_eq "curses libraries linked" "" "$(grep -E 'libncurses|libpanel|libmenu|libform' <<<"$libraries")"

manual="$(e2e_dir)"
for i in $(seq 1 60); do printf 'Line %d of the text\r\n' "$i"; done >"$manual/MANUAL.TXT"
frame_row1="╔═[F3-Search]═══════════════════[ MANUAL.TXT ]═════════════════════════════════╗"

finish() {
  e2e_keys Escape
  e2e_wait_exit
  e2e_expect_eq "exit status, $1" 0 "$E2E_STATUS"
  e2e_expect_tty_restored
  e2e_stop
}

# --- direct colour: bright white on blue as RGB, not palette numbers taken for RGB values
for term in tmux-direct xterm-direct; do
  e2e_start "$manual" "$term"
  e2e_wait_text "[ MANUAL.TXT ]"
  e2e_expect_eq "row 1 on $term" "$frame_row1" "$(e2e_row 1)"
  first="$(e2e_screen_colors | head -1)"
  [[ "$first" == $'\e[38;2;255;255;255m\e[48;2;0;0;170m╔'* ]] ||
    e2e_fail "the frame on $term is not bright white on blue: $(head -c 60 <<<"$first" | cat -v)"
  # The scroll bar: blue on light grey.
  e2e_screen_colors | sed -n 2p | grep -qF $'\e[38;2;0;0;170m\e[48;2;170;170;170m' ||
    e2e_fail "the scroll bar on $term is not blue on light grey"
  finish "$term"
done

# --- the terminal's size wins: LINES=10 COLUMNS=10 on 80 x 25 shows the frame...
reader="$E2E_BIN"
E2E_BIN="$(e2e_launcher small.sh "LINES=10 COLUMNS=10 exec '$reader'")"
e2e_start "$manual"
E2E_BIN="$reader"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_expect_eq "row 1 with LINES=10 COLUMNS=10" "$frame_row1" "$(e2e_row 1)"
# ... and LINES=25 COLUMNS=80 do not make a 60 x 20 terminal look big enough.
E2E_BIN="$(e2e_launcher big.sh "LINES=25 COLUMNS=80 exec '$reader'")"
e2e_stop
e2e_start "$manual"
E2E_BIN="$reader"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_resize 60 20
e2e_wait_text "manual needs a terminal of at least 80 x 23"
e2e_wait_text "(this one is 60 x 20)"
e2e_resize 80 25
e2e_wait_text "[ MANUAL.TXT ]"
finish "LINES=25 COLUMNS=80 on 60 x 20"

# The cursor's shapes the reader sends while the search field is shown, and the queries for the
# user's shape, on TERM $1.
search_field_shapes() {
  e2e_start "$manual" "$1"
  e2e_output_start "$E2E_WORK/output"
  e2e_wait_text "[ MANUAL.TXT ]"
  e2e_keys F3
  e2e_wait_text "Enter Search Text:"
  e2e_text "abc"
  e2e_wait_text "│abc "
  e2e_keys Escape
  e2e_wait_gone "Enter Search Text:"
  e2e_keys Escape
  e2e_wait_exit
  e2e_output_stop
  queries="$(perl -0777 -ne '$n = () = /\eP\$q/g; print $n' "$E2E_WORK/output")"
  shapes="$(perl -0777 -ne 'print join(",", /\e\[(\d*) q/g)' "$E2E_WORK/output")"
  e2e_expect_tty_restored
  e2e_expect_no_input_left
  e2e_stop
}

# --- rxvt-unicode's description lacks Ss, yet the terminal takes the cursor's shape: an underline
# in the field, its default shape at the end; it is not asked for the user's shape
search_field_shapes rxvt-unicode-256color
e2e_expect_eq "queries on rxvt-unicode" 0 "$queries"
e2e_expect_eq "shapes sent on rxvt-unicode" "3,0" "$shapes"

# --- GNU screen's type: no query for the cursor's style, Se (ESC [ 2 SP q) at the end
search_field_shapes screen.xterm-256color
e2e_expect_eq "queries on screen's type" 0 "$queries"
e2e_expect_eq "shapes sent on screen's type, the reset at the end" "3,2" "$shapes"

e2e_pass
