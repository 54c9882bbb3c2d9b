#!/usr/bin/env bash
# Printing a manual written in UTF-8 through the private spooler.
#
#  1. On a Generic PDF queue the printout shows the manual's characters as written (its sheet is
#     the same, pixel for pixel, as the formatter's own job of the text as written): accented
#     letters, quotes, dashes, ©, ™, a wide character; a line of 120
#     accented letters goes on after its 80th character, not its 80th byte. The first sheet is
#     rendered to a PNG (KEEP=1 keeps it in /tmp/utf8-print-kept).
#  2. The order form in code page 437 printed from the same reader on the same queue shows its
#     code page glyphs: each file is read in its own encoding.
#  3. A raw queue gets the manual's bytes as they are in the file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
source "$(dirname "$0")/print_lib.sh"
e2e_init "${1:-}"
print_sheets_start /tmp/utf8-print-kept pdftotext pdftoppm perl
cups_add_queue raw || e2e_fail "no raw queue"
cups_add_queue pdf -P "$ppd" -o PageSize=A4 || e2e_fail "no PDF queue"
print_use_spooler

line='Café “quoted” — © 2026 Acme™ naïve'
wide='Wide: 漢字 end'
accents="$(perl -CS -e 'print "\x{e9}" x 120')"
dir="$(e2e_dir)"
printf '%s\r\n' "$line" "$wide" "$accents" "Last line" >"$dir/MANUAL.TXT"
# The order form in code page 437: a box of double lines and an e acute (82h).
printf '\xC9\xCD\xCD\xCD\xBB\r\n\xBA Order form caf\x82 \xBA\r\n\xC8\xCD\xCD\xCD\xBC\r\n' \
  >"$dir/ORDERFRM.TXT"

work="$E2E_WORK/sheets"
mkdir -p "$work"
e2e_start "$dir"
e2e_wait_text "$PRINT_HELP_LINE"

# expect_sheet_as NAME TEXT: the job just printed ($job, on the PDF queue) has one sheet, and it
# shows the same pixels as a reference job of TEXT (UTF-8, one printed line a line) laid out with
# the same page options; its PDF is $work/NAME.pdf, its sheet $work/NAME-1.png.
expect_sheet_as() {
  local name="$1" text="$2" options=() option value
  print_pdf "$(cups_job_file pdf "$job")" "$work/$name.pdf"
  for option in cpi lpi page-top page-left page-right page-bottom; do
    value="$(print_job_options "$job" | sed -n "s/^$option=//p")"
    [ -n "$value" ] || e2e_fail "$name: job $job went without its $option"
    options+=(-o "$option=$value")
  done
  printf '%s' "$text" >"$work/$name-reference.txt"
  lp -d pdf -t REFERENCE "${options[@]}" -o wrap=false \
    -o 'document-format=text/plain;charset=utf-8' "$work/$name-reference.txt" >/dev/null ||
    e2e_fail "$name: the reference job was not taken"
  cups_jobs_done || e2e_fail "$name: the reference job did not finish"
  print_pdf "$(cups_job_file pdf "$(print_last_job pdf)")" "$work/$name-reference.pdf"
  pdftoppm -r 72 -png "$work/$name.pdf" "$work/$name"
  pdftoppm -r 72 -png "$work/$name-reference.pdf" "$work/$name-reference"
  [ -s "$work/$name-1.png" ] && [ -s "$work/$name-reference-1.png" ] ||
    e2e_fail "$name: the sheets were not rendered"
  [ -e "$work/$name-2.png" ] && e2e_fail "$name: more than one sheet"
  cmp -s "$work/$name-1.png" "$work/$name-reference-1.png" ||
    e2e_fail "$name: the sheet differs from the text as written"
}

# 1. The manual on the PDF queue: its characters as written, the long line cut after its 80th
# character. (pdftotext cannot read the formatter's fonts back; the sheet is compared with a
# reference job of the text as written instead, and the line ends are counted.)
print_from_reader manual pdf 1
expect_sheet_as manual "$(printf '\n\n\n\n%s\n%s\n' "$line" "$wide"
  perl -CS -e 'print "\x{e9}" x 80, "\n", "\x{e9}" x 40, "\n"'
  printf 'Last line\n')"
e2e_expect_eq "characters on the printed lines of the accented letters" "80 40" \
  "$(pdftotext -layout "$work/manual.pdf" - |
    perl -CS -ne 's/^\s+|\s+$//g; push @n, length if /^(.)\1{20,}$/; END { print "@n" }')"

# 2. The order form in code page 437 on the same queue: its glyphs.
print_from_reader order pdf 2
expect_sheet_as order "$(printf '\n\n\n\n╔═══╗\n║ Order form café ║\n╚═══╝\n')"

# 3. The manual on the raw queue: the file's bytes, the long line cut after 80 characters.
print_from_reader raw-manual raw 1
{
  printf '\r\n\r\n\r\n\r\n%s\r\n%s\r\n' "$line" "$wide"
  perl -CS -e 'print "\x{e9}" x 80, "\r\n", "\x{e9}" x 40, "\r\n"'
  printf 'Last line\r\n'
} >"$work/raw-expected"
cmp "$work/raw-expected" "$(cups_job_file raw "$job")" >"$work/raw-cmp" 2>&1 ||
  e2e_fail "the raw queue did not get the manual's bytes: $(cat "$work/raw-cmp")"

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_eq "standard error" "" "$(e2e_stderr)"
e2e_pass
