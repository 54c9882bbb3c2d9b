#!/usr/bin/env bash
# Printing from the reader to a queue whose driver lays text out on sheets itself (the Generic
# PDF Printer of cups-filters; the test backend keeps the PDF), at Letter and at A4. Every sheet
# must hold one 66-line page of the layout: its first document line at line 5, its page number as
# the last text on line 64; the characters must be the ones the screen shows.
#
# The formatter embeds its font without a map back to the characters, so the PDF's text cannot be
# read back as the characters themselves. The printout is checked two ways instead:
#  - a reference job, made of the text the sheets must show (the special line as tmux reads it
#    off the reader's screen) with a form feed after every sheet, goes through the same queue
#    with the same page options; both must give the same text layout (pdftotext -layout) and the
#    same pixels on every sheet (pdftoppm);
#  - on the reader's own sheets, every printed line is one band of ink, at the line of the sheet
#    where the layout puts it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
source "$(dirname "$0")/print_lib.sh"
e2e_init "${1:-}"
print_sheets_start /tmp/sheets-kept pdftotext pdftoppm pdfinfo perl
cups_add_queue letter -P "$ppd" -o PageSize=Letter || e2e_fail "no Letter queue"
cups_add_queue a4 -P "$ppd" -o PageSize=A4 || e2e_fail "no A4 queue"
print_use_spooler

# The special line: accented letters, a pound sign, a TAB, box drawing, shades, a smiley.
special='Caf\202\tprice \2345 \332\304\304\277 \263 \300\304\331 \260\261\262\333 \001'
dir="$(e2e_dir)"
{
  printf 'The manual of the reader\r\n'
  printf "$special\r\n"
} >"$dir/MANUAL.TXT"
lines=130
special_at=" 3 60 "
for i in $(seq 1 "$lines"); do
  case "$special_at" in
    *" $i "*) printf "$special\r\n" ;;
    *) printf 'Order form line %d\r\n' "$i" ;;
  esac
done >"$dir/ORDERFRM.TXT"

e2e_start "$dir"
e2e_wait_text "$PRINT_HELP_LINE"
# The screen's own text of the special line: row 3 inside the frame.
screen_line="$(e2e_row 3 | perl -CS -pe 's/^\x{2551}//; s/.$//; s/\s+$//')"
case "$screen_line" in
  *é*£*┌──┐*░▒▓█*☺*) ;;
  *) e2e_fail "the screen does not show the special line's characters: [$screen_line]" ;;
esac

# The sheets the layout asks for, as UTF-8 text with a form feed after each but the last.
work="$E2E_WORK/sheets"
mkdir -p "$work"
reference="$work/reference.txt"
perl -CSA -e '
  my ($lines, $special_at, $screen_line) = @ARGV;
  my %special = map { $_ => 1 } split " ", $special_at;
  my @text = map { $special{$_} ? $screen_line : "Order form line $_" } 1 .. $lines;
  my @sheets;
  my $page = 0;
  while (@text) {
    my @sheet = ("", "", "", "", splice(@text, 0, 58));
    if (@text) { $page++; push @sheet, "", (" " x 37) . sprintf("(%02d)", $page), "", ""; }
    push @sheets, join("\n", @sheet);
  }
  print join("\f", @sheets), "\n";
' "$lines" "$special_at" "$screen_line" >"$reference"
sheets=$(((lines + 57) / 58))

# print_sheets NAME PRINTER: prints the order form from the reader to the default destination,
# which the queue PRINTER prints; sets job to its ID there and leaves its PDF in $work/NAME.pdf.
print_sheets() {
  local name="$1" printer="$2" before
  before="$(print_last_job "$printer")"
  print_order_form "The manual of the reader"
  cups_jobs_done || e2e_fail "$name: the job did not finish"
  job="$(print_last_job "$printer")"
  [ -n "$job" ] && [ "$job" != "$before" ] || e2e_fail "$name: nothing was printed"
  e2e_expect_eq "$name: the job's title" "ORDERFRM.TXT" "$(cups_titles "$printer" | tail -n 1)"
  print_pdf "$(cups_job_file "$printer" "$job")" "$work/$name.pdf"
}

for queue in letter a4; do
  lpadmin -d "$queue"
  print_sheets "$queue" "$queue"

  # The same options for the reference job as the formatter got for the reader's.
  options=()
  for name in cpi lpi page-left page-right page-top page-bottom; do
    value="$(print_job_options "$job" | sed -n "s/^$name=//p")"
    [ -n "$value" ] || e2e_fail "$queue: the job went without $name"
    options+=(-o "$name=$value")
  done
  print_job_options "$job" | grep -qx "nowrap\|wrap=false" || e2e_fail "$queue: the job may wrap lines"
  lp -d "$queue" -t REFERENCE "${options[@]}" -o wrap=false \
    -o 'document-format=text/plain;charset=utf-8' "$reference" >/dev/null ||
    e2e_fail "$queue: the reference job was not taken"
  cups_jobs_done || e2e_fail "$queue: the reference job did not finish"
  print_pdf "$(cups_job_file "$queue" "$(print_last_job "$queue")")" "$work/$queue-ref.pdf"

  info="$(pdfinfo "$work/$queue.pdf")"
  e2e_expect_eq "$queue: sheets" "$sheets" "$(echo "$info" | sed -n 's/^Pages: *//p')"
  size="$(echo "$info" | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p')"
  case "$queue" in
    letter) e2e_expect_eq "letter: page size" "612 x 792" "$size" ;;
    a4) e2e_expect_eq "a4: page size" "595 x 842" "$size" ;;
  esac
  e2e_expect_eq "$queue: reference sheets" "$sheets" \
    "$(pdfinfo "$work/$queue-ref.pdf" | sed -n 's/^Pages: *//p')"

  pdftotext -layout "$work/$queue.pdf" "$work/$queue.txt"
  pdftotext -layout "$work/$queue-ref.pdf" "$work/$queue-ref.txt"
  cmp -s "$work/$queue.txt" "$work/$queue-ref.txt" ||
    e2e_fail "$queue: the text layout differs from the reference's"

  pdftoppm -r 60 -gray "$work/$queue.pdf" "$work/$queue-page"
  pdftoppm -r 60 -gray "$work/$queue-ref.pdf" "$work/$queue-ref-page"
  lpi="$(print_job_options "$job" | sed -n 's/^lpi=//p')"
  cpi="$(print_job_options "$job" | sed -n 's/^cpi=//p')"
  top="$(print_job_options "$job" | sed -n 's/^page-top=//p')"
  left="$(print_job_options "$job" | sed -n 's/^page-left=//p')"
  # Pixel columns of text columns $1 to $2 (from 0) at 60 pixels an inch.
  strip() { awk -v l="$left" -v c="$cpi" -v a="$1" -v b="$2" \
    'BEGIN { printf "%d %d", (l + a * 72 / c) * 60 / 72, (l + (b + 1) * 72 / c) * 60 / 72 - 1 }'; }
  # The line of the sheet (1 to 66) each band of ink stands on.
  lines_of() { awk -v lpi="$lpi" -v top="$top" \
    '{ middle = ($1 + $2) / 2 * 72 / 60; printf "%d ", int((middle - top) * lpi / 72) + 1 }'; }
  for sheet in $(seq 1 "$sheets"); do
    page="$work/$queue-page-$sheet.pgm"
    ref="$work/$queue-ref-page-$sheet.pgm"
    [ -s "$page" ] && [ -s "$ref" ] || e2e_fail "$queue: sheet $sheet was not rendered"
    cmp -s "$page" "$ref" || e2e_fail "$queue: sheet $sheet differs from the reference's pixels"
    # Each document line is one band of ink in the first eight columns (box drawing characters
    # further right join the bands of neighbouring lines); the page number stands alone in
    # columns 37 to 42.
    text_lines="$(print_ink_bands "$page" $(strip 0 7) | lines_of)"
    number_lines="$(print_ink_bands "$page" $(strip 37 42) | lines_of)"
    if [ "$sheet" -lt "$sheets" ]; then
      e2e_expect_eq "$queue: sheet $sheet, lines with text" "$(seq -s ' ' 5 62) " "$text_lines"
      e2e_expect_eq "$queue: sheet $sheet, line of the page number" "64 " "$number_lines"
    else
      last=$((4 + lines - 58 * (sheets - 1)))
      e2e_expect_eq "$queue: last sheet, lines with text" "$(seq -s ' ' 5 "$last") " "$text_lines"
      e2e_expect_eq "$queue: last sheet, ink of a page number" "" "$number_lines"
    fi
  done
done

# same_sheets NAME MEMBER: the sheets of $work/NAME.pdf are those printed on the queue MEMBER
# directly, as text and pixel for pixel (every line in the same place).
same_sheets() {
  pdftotext -layout "$work/$1.pdf" "$work/$1.txt"
  cmp -s "$work/$1.txt" "$work/$2.txt" ||
    e2e_fail "$1: the sheets differ from those printed on $2: $(diff "$work/$2.txt" "$work/$1.txt" | head -n 8)"
  e2e_expect_eq "$1: sheets" "$sheets" "$(pdfinfo "$work/$1.pdf" | sed -n 's/^Pages: *//p')"
  pdftoppm -r 60 -gray "$work/$1.pdf" "$work/$1-page"
  for sheet in $(seq 1 "$sheets"); do
    cmp -s "$work/$1-page-$sheet.pgm" "$work/$2-page-$sheet.pgm" ||
      e2e_fail "$1: sheet $sheet differs from the pixels of $2's"
  done
}

# A class has no driver and no medium of its own: the job is laid out for its first member, and
# must come out as the same sheets as when it is printed on that member directly.
lpadmin -p a4 -c office || e2e_fail "no class"
cupsenable office && cupsaccept office && lpadmin -d office || e2e_fail "the class is not ready"
print_sheets office a4
same_sheets office a4

# A queue whose default is landscape, or reverse landscape: still one whole page on each sheet,
# the same sheets as on the upright queue.
cups_add_queue turned -P "$ppd" -o PageSize=A4 || e2e_fail "no queue for landscape"
for orientation in 4 5; do
  lpadmin -p turned -o orientation-requested-default="$orientation" &&
    lpadmin -d turned || e2e_fail "the queue cannot be turned"
  print_sheets "turned-$orientation" turned
  same_sheets "turned-$orientation" a4
done

# A text-only printer (the Generic Text-Only driver; texttotext counts lines and columns): every
# page is 66 lines ending in a form feed, with the page number on line 64. Its character set
# decides the characters: in ASCII the special line has plain stand-ins; in code page 437 it is
# the document's own bytes (with the TAB spaced out and the smiley, a control code on such a
# printer, as a stand-in).
cups_add_queue text -m drv:///cupsfilters.drv/textonly.ppd || e2e_fail "no text-only queue"
special_ascii="$(printf 'Cafe    price L5 +--+ | +-+ #### o')"
special_cp437="$(printf 'Caf\202    price \2345 \332\304\304\277 \263 \300\304\331 \260\261\262\333 o')"
for encoding in ASCII CP437; do
  lpadmin -p text -o PrinterEncoding="$encoding"
  print_order_form "The manual of the reader"
  cups_jobs_done || e2e_fail "text $encoding: the job did not finish"
  file="$(cups_job_file text "$(print_last_job text)")"
  case "$encoding" in ASCII) want="$special_ascii" ;; *) want="$special_cp437" ;; esac
  report="$(perl -e '
    local $/;
    open(my $f, "<:raw", $ARGV[0]) or die;
    my @pages = split /\f/, <$f>;
    for my $p (0 .. $#pages) {
      my @lines = split /\r?\n/, $pages[$p], -1;
      pop @lines if @lines && $lines[-1] eq "";
      my $number = defined $lines[63] ? $lines[63] : "";
      $number =~ s/^\s+//;
      # A form feed ends the page; the blank lines before it may be left out.
      printf "page %d: %s, line 5 [%s], line 64 [%s]\n", $p + 1,
        (@lines <= 66 ? "at most 66 lines" : scalar(@lines) . " lines"), $lines[4], $number;
    }
    for my $line (split /\r?\n/, join("", @pages)) { print "special [$line]\n" if $line =~ /^Caf/; }
  ' "$file")"
  expected_report="page 1: at most 66 lines, line 5 [Order form line 1], line 64 [(01)]
page 2: at most 66 lines, line 5 [Order form line 59], line 64 [(02)]
page 3: at most 66 lines, line 5 [Order form line 117], line 64 []
special [$want]
special [$want]"
  e2e_expect_eq "text $encoding: pages" "$expected_report" "$report"
done

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_eq "standard error" "" "$(e2e_stderr)"
e2e_pass
