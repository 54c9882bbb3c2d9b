#!/usr/bin/env bash
# The reader on a real terminal: the first screen with its frame, scroll bars and colours, the
# movement keys, a search with its highlight, no processor use while idle, and Escape.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

dir="$(e2e_dir)"
{
  for i in $(seq 1 300); do
    case $i in
      150) printf 'Line %d: the Calibration dial sits here\r\n' "$i" ;;
      *) printf 'Line %d of the sample text\r\n' "$i" ;;
    esac
  done
} >"$dir/Manual.Txt"   # any case of the name will do

e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"

top="╔═[F3-Search]═══════════════════[ MANUAL.TXT ]═════════════════════════════════╗"
e2e_expect_eq "row 1" "$top" "$(e2e_row 1)"
e2e_expect_eq "row 2" "$(printf '║%-78s↑' 'Line 1 of the sample text')" "$(e2e_row 2)"
e2e_expect_eq "row 3" "$(printf '║%-78s♦' 'Line 2 of the sample text')" "$(e2e_row 3)"
e2e_expect_eq "row 4" "$(printf '║%-78s▒' 'Line 3 of the sample text')" "$(e2e_row 4)"
e2e_expect_eq "row 23" "$(printf '║%-78s↓' 'Line 22 of the sample text')" "$(e2e_row 23)"
bottom="╚←♦$(printf '▒%.0s' $(seq 1 75))→╝"
e2e_expect_eq "row 24" "$bottom" "$(e2e_row 24)"
help="$(printf '%-80s' '       Use Arrow keys, PgUp, PgDn, Home, keys. Escape to end, P to print')"
e2e_expect_eq "row 25" "$help" "$(e2e_row 25)"

# Colours, as the nearest xterm-256 colours to the VGA palette: bright white (231) on blue (19)
# for the frame and text, blue on light grey (248) for the scroll bars, the help line in bright
# white on blue.
e2e_expect_eq "text colour" "fg=231 bg=19" "$(e2e_cell_style 2 2)"
e2e_expect_eq "frame colour" "fg=231 bg=19" "$(e2e_cell_style 1 1)"
e2e_expect_eq "vertical bar colour" "fg=19 bg=248" "$(e2e_cell_style 5 80)"
e2e_expect_eq "horizontal bar colour" "fg=19 bg=248" "$(e2e_cell_style 24 40)"
e2e_expect_eq "corner colour" "fg=231 bg=19" "$(e2e_cell_style 24 80)"
e2e_expect_eq "help line colour" "fg=231 bg=19" "$(e2e_cell_style 25 10)"
e2e_expect_eq "cursor hidden" "0" "$(e2e_cursor | cut -d' ' -f3)"

e2e_keys PageDown
e2e_wait_text "Line 23 of the sample text"
e2e_expect_eq "row 2 after PgDn" "$(printf '║%-78s↑' 'Line 23 of the sample text')" "$(e2e_row 2)"
e2e_keys End
e2e_wait_text "Line 300 of the sample text"
e2e_expect_eq "row 2 after End" "$(printf '║%-78s↑' 'Line 279 of the sample text')" "$(e2e_row 2)"
e2e_expect_eq "row 23 after End" "$(printf '║%-78s↓' 'Line 300 of the sample text')" "$(e2e_row 23)"
# The index is complete (301 entries): the vertical marker moves to offset 20 * 279 / 301 = 18,
# row 21.
e2e_expect_eq "marker after End" "$(printf '║%-78s♦' 'Line 298 of the sample text')" "$(e2e_row 21)"
e2e_keys Home
e2e_wait_text "Line 1 of the sample text"

# Search: F3, the text in small letters, Enter. The hit's line comes to the window's second row
# and the hit turns black on light grey.
e2e_keys F3
e2e_wait_text "Enter Search Text:"
e2e_text "calibration"
e2e_keys Enter
e2e_wait_text "Line 150: the Calibration"
e2e_expect_eq "hit row" "$(printf '║%-78s▒' 'Line 150: the Calibration dial sits here')" "$(e2e_row 3)"
e2e_expect_eq "highlight start" "fg=16 bg=248" "$(e2e_cell_style 3 16)"
e2e_expect_eq "highlight end" "fg=16 bg=248" "$(e2e_cell_style 3 26)"
e2e_expect_eq "after the highlight" "fg=231 bg=19" "$(e2e_cell_style 3 27)"
e2e_expect_eq "before the highlight" "fg=231 bg=19" "$(e2e_cell_style 3 15)"

# Idle: the scan is complete, so a waiting reader uses no processor time worth measuring.
start="$(e2e_cpu_ticks)"
sleep 3
end="$(e2e_cpu_ticks)"
used=$((end - start))
echo "idle clock ticks over 3 s: $used"
[ "$used" -le 2 ] || e2e_fail "the idle reader used $used clock ticks in 3 seconds"

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_eq "standard error" "" "$(e2e_stderr)"
e2e_expect_tty_restored
e2e_wait_gone "MANUAL.TXT"
e2e_pass
