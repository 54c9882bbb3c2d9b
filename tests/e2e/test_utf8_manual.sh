#!/usr/bin/env bash
# Manuals written in UTF-8 on a terminal in a UTF-8 locale: shown as written (with or without a
# byte-order mark), scrolled sideways by characters, searched with the hit lit over its cells; a
# code page 437 manual as before; stand-ins where the locale cannot show the characters.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

export LC_ALL=C.UTF-8
line='Café “quoted” — © 2026 Acme™ naïve'
# 100 accented letters, some in code page 437 and some not.
long="$(perl -CS -e 'my @c = split //, "\x{e1}\x{e9}\x{ed}\x{f3}\x{fa}\x{151}\x{171}\x{e4}\x{f6}\x{fc}";
                     print join "", map { $c[$_ % 10] } 0 .. 99')"

# The text of a window row: the left border, the text padded to 78 characters, the bar cell.
window_row() {
  perl -CSA -e 'printf "\x{2551}%-78s%s", substr($ARGV[0], $ARGV[2], 78), $ARGV[1]' "$1" "$2" "${3:-0}"
}

dir="$(e2e_dir)"
{
  printf '%s\r\n' "$line" "$line" "$line" "$long"
  for i in $(seq 1 30); do printf 'Line %d\r\n' "$i"; done
} >"$dir/MANUAL.TXT"
e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_expect_eq "row 2" "$(window_row "$line" '↑')" "$(e2e_row 2)"
e2e_expect_eq "row 3" "$(window_row "$line" '♦')" "$(e2e_row 3)"
e2e_expect_eq "row 4" "$(window_row "$line" '▒')" "$(e2e_row 4)"
e2e_expect_eq "row 5" "$(window_row "$long" '▒')" "$(e2e_row 5)"

# One step right: every row moves by one character.
e2e_keys Right
e2e_wait_text "$(window_row "$line" '↑' 1)"
e2e_expect_eq "row 5 after Right" "$(window_row "$long" '▒' 1)" "$(e2e_row 5)"
e2e_keys Right Right
e2e_wait_text "$(window_row "$long" '▒' 3)"
e2e_keys C-Left
e2e_wait_text "$(window_row "$line" '↑')"

# The search finds naïve and lights its five cells (columns 31 to 35), nothing around them.
e2e_keys F3
e2e_wait_text "Enter Search Text:"
e2e_text "naïve"
e2e_keys Enter
e2e_wait_gone "Enter Search Text:"
lit="fg=16 bg=248"
for column in 31 32 33 34 35; do
  e2e_expect_eq "hit cell $column" "$lit" "$(e2e_cell_style 2 "$column")"
done
e2e_expect_eq "cell before the hit" "fg=231 bg=19" "$(e2e_cell_style 2 30)"
e2e_expect_eq "cell after the hit" "fg=231 bg=19" "$(e2e_cell_style 2 36)"
e2e_expect_eq "row 2 with the hit" "$(window_row "$line" '↑')" "$(e2e_row 2)"
e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" "0" "$E2E_STATUS"
e2e_expect_tty_restored
e2e_stop

# A byte-order mark is not shown.
printf '\xEF\xBB\xBF%s\r\nsecond line\r\n' "$line" >"$dir/MANUAL.TXT"
e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_expect_eq "row 2 of a file with a mark" "$(window_row "$line" '↑')" "$(e2e_row 2)"
e2e_keys Escape
e2e_wait_exit
e2e_stop

# A code page 437 manual shows its code page characters as before.
printf 'Caf\x82 \xC9\xCD\xCD\xBB na\x8Bve \xB0\xB1\xB2\r\nsecond line\r\n' >"$dir/MANUAL.TXT"
e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_expect_eq "row 2 of a code page 437 file" "$(window_row 'Café ╔══╗ naïve ░▒▓' '↑')" "$(e2e_row 2)"
e2e_keys Escape
e2e_wait_exit
e2e_stop

# In a locale without UTF-8 the characters beyond ASCII show as their stand-ins.
printf '%s\r\nsecond line\r\n' "$line" >"$dir/MANUAL.TXT"
e2e_start "$dir" tmux-256color C
e2e_wait_text "MANUAL.TXT"
row="$(e2e_row 2)"
case "$row" in
  *'Cafe "quoted" - c 2026 AcmeT naive'*) ;;
  *) e2e_fail "row 2 in the C locale: [$row]" ;;
esac
e2e_keys Escape
e2e_wait_exit

e2e_pass
