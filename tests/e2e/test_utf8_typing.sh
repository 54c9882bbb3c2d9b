#!/usr/bin/env bash
# Characters typed in a UTF-8 locale beyond code page 437 (ё, “, —) go into the search field as
# themselves, are edited as one character each, and the search of a UTF-8 manual finds them,
# the hit lit over the cells of its characters.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

export LC_ALL=C.UTF-8
dir="$(e2e_dir)"
{
  printf '%s\r\n' 'Café “quoted” — © 2026 Acme™ naïve' 'Ёлка и ёж: ёлка'
  for i in $(seq 1 30); do printf 'Line %d\r\n' "$i"; done
} >"$dir/MANUAL.TXT"

lit="fg=16 bg=248"
plain="fg=231 bg=19"
# expect_hit ROW FIRST LAST: cells FIRST to LAST of ROW are lit, the cells beside them are not.
expect_hit() {
  local row="$1" first="$2" last="$3" column
  for column in $(seq "$first" "$last"); do
    e2e_expect_eq "row $row, hit cell $column" "$lit" "$(e2e_cell_style "$row" "$column")"
  done
  e2e_expect_eq "row $row, cell before the hit" "$plain" "$(e2e_cell_style "$row" $((first - 1)))"
  e2e_expect_eq "row $row, cell after the hit" "$plain" "$(e2e_cell_style "$row" $((last + 1)))"
}
# search TEXT FIELD: opens the search, clears the field, types TEXT, waits until the field shows
# FIELD, and searches.
search() {
  e2e_keys F3
  e2e_wait_text "Enter Search Text:"
  e2e_keys M-c
  e2e_text "$1"
  e2e_wait_text "│$2 "
  e2e_keys Enter
  e2e_wait_gone "Enter Search Text:"
}

e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"

# ё is not folded to Ё: the hit is the second ёлка (text columns 12 to 15, screen 13 to 16).
search "ёлка" "ёлка"
expect_hit 3 13 16
e2e_expect_eq "row 3" "$(printf '║Ёлка и ёж: ёлка%63s♦' '')" "$(e2e_row 3)"

# Quotes and a dash: “quoted” — is text columns 6 to 15.
search "“quoted” —" "“quoted” —"
expect_hit 2 7 16

# Editing: x typed between ё and ж is deleted with Delete, each character one cell.
e2e_keys F3
e2e_wait_text "Enter Search Text:"
e2e_keys M-c
e2e_text "ёxж"
e2e_wait_text "│ёxж "
e2e_expect_eq "cursor after three characters" "34 5 1" "$(e2e_cursor)"
e2e_keys Left Left Delete
e2e_wait_text "│ёж "
# Backspace after ж takes it whole, and it can be typed again.
e2e_keys End BSpace
e2e_wait_text "│ё "
e2e_expect_eq "cursor after one character" "32 5 1" "$(e2e_cursor)"
e2e_text "ж"
e2e_wait_text "│ёж "
e2e_keys Enter
e2e_wait_gone "Enter Search Text:"
expect_hit 3 9 10

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" "0" "$E2E_STATUS"
e2e_expect_tty_restored
e2e_pass
