#!/usr/bin/env bash
# Printing documents whose lines are longer than 80 columns. The printer channel continues such a
# line on the next printed line, and that continuation takes a line of the page: every sheet
# holds 58 printed lines of the document and the page number on its line 64, however long the
# lines are.
#
#  1. An order form of 120-column lines on Generic PDF queues at Letter and A4: every sheet is
#     rendered and must show the same pixels as a reference job of the text the sheet must hold
#     (with the same page options), one band of ink for each of its 58 printed lines at lines 5
#     to 62, and the page number alone on line 64; no blank sheet.
#  2. The shipped sample manual on both queues: as many sheets as its printed lines fill, each
#     with its page number on line 64 and nothing on the lines of the layout that stay blank.
#  3. The paper runs out in the middle of a pass on a raw queue; after a key exactly one copy
#     comes out, numbered from (01), byte for byte the layout of the document. Q on the paper
#     screen instead ends the print and cancels the pass's job.
#
# KEEP=1 leaves the rendered sheets in /tmp/long-lines-kept.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
source "$(dirname "$0")/print_lib.sh"
e2e_init "${1:-}"
print_sheets_start /tmp/long-lines-kept pdftoppm pdfinfo perl
sample="$(cd "$(dirname "$0")/../.." && pwd)/sample/MANUAL.TXT"
[ -r "$sample" ] || e2e_fail "no sample manual at $sample"
cups_add_queue letter -P "$ppd" -o PageSize=Letter || e2e_fail "no Letter queue"
cups_add_queue a4 -P "$ppd" -o PageSize=A4 || e2e_fail "no A4 queue"
cups_add_queue raw || e2e_fail "no raw queue"
lpadmin -p raw -o printer-error-policy=abort-job
print_use_spooler

# The reader shows the sample manual; its title line is on the screen whenever the viewer is.
first_line="Q U I B B L E D O R"
dir="$(e2e_dir)"
cp "$sample" "$dir/MANUAL.TXT"
order="$dir/ORDERFRM.TXT"

# long_lines PERL: runs PERL with long_line(I) at hand: a line of 120 columns, whose first 80
# hold ink in columns 0-39 and 44-79 and whose continuation holds ink in columns 0-39, so that
# columns 40 to 43 show nothing but the ")" of a page number.
long_lines() {
  perl -e '
    sub long_line {
      my $i = shift;
      my $a = sprintf("Long line %03d ", $i); $a .= "-" x (40 - length $a);
      my $c = sprintf("continued %03d ", $i); $c .= "=" x (40 - length $c);
      return $a . " " x 4 . "x" x 36 . $c;
    }
  '"$1"
}

# printed_layout FILE: the bytes a raw printer gets for FILE, worked out on their own from the
# channel's rule: a line goes on in a new printed line after its 80th character of code 32 or
# more (control characters are not counted; a line of exactly 80 such characters ends with an
# empty one). 4 blank lines, then the printed lines with a page block after every 58 of them when
# more follow. (Lines of FILE end in CR LF and hold no CR or LF of their own.)
printed_layout() {
  perl -e '
    open(my $f, "<:raw", $ARGV[0]) or die "cannot read $ARGV[0]";
    local $/;
    my $text = <$f>;
    $text =~ s/\x1a.*//s;
    my @pieces;
    for my $line (split /\r\n/, $text) {
      my ($piece, $count) = ("", 0);
      for my $ch (split //, $line) {
        $piece .= $ch;
        next if ord($ch) < 32;
        if (++$count == 80) { push @pieces, $piece; ($piece, $count) = ("", 0); }
      }
      push @pieces, $piece;
    }
    print "\r\n" x 4;
    my $page = 0;
    for my $i (0 .. $#pieces) {
      if ($i > 0 && $i % 58 == 0) { printf "\r\n%s(%02d)\r\n%s", " " x 37, ++$page, "\r\n" x 6; }
      print $pieces[$i], "\r\n";
    }
  ' "$1"
}

# The sheets the layout asks for: the printed lines of a raw printer, as text with a form feed
# after every sheet but the last.
sheets_text() {
  printed_layout "$1" | perl -e '
    local $/;
    my @lines = split /\r\n/, <STDIN>;
    my @sheets;
    push @sheets, join("\n", splice(@lines, 0, 66)) while @lines > 66;
    push @sheets, join("\n", @lines);
    print join("\f", @sheets), "\n";
  '
}

long_lines 'print "The order form, in long lines\r\n", map { long_line($_) . "\r\n" } 1 .. 100' \
  >"$order"
# 1 + 2 x 100 printed lines: three full sheets and 27 lines. Long line 29 is cut by the first
# page block: its continuation opens sheet 2.
order_sheets=4

work="$E2E_WORK/sheets"
mkdir -p "$work"
e2e_start "$dir"
e2e_wait_text "$PRINT_HELP_LINE"

# print_sheets_from_reader NAME QUEUE KEY: print_from_reader, then the viewer's first line back
# and the job's PDF in $work/NAME.pdf.
print_sheets_from_reader() {
  print_from_reader "$@"
  e2e_wait_text "$first_line"
  print_pdf "$(cups_job_file "$2" "$job")" "$work/$1.pdf"
}

# The geometry of a job's sheets, from the options the formatter got.
job_geometry() {
  lpi="$(print_job_options "$job" | sed -n 's/^lpi=//p')"
  cpi="$(print_job_options "$job" | sed -n 's/^cpi=//p')"
  top="$(print_job_options "$job" | sed -n 's/^page-top=//p')"
  left="$(print_job_options "$job" | sed -n 's/^page-left=//p')"
  [ -n "$lpi" ] && [ -n "$cpi" ] && [ -n "$top" ] && [ -n "$left" ] ||
    e2e_fail "job $job went without its page options"
}
# Pixel columns of text columns $1 to $2 (from 0) at 60 pixels an inch.
strip() { awk -v l="$left" -v c="$cpi" -v a="$1" -v b="$2" \
  'BEGIN { printf "%d %d", (l + a * 72 / c) * 60 / 72, (l + (b + 1) * 72 / c) * 60 / 72 - 1 }'; }
# The line of the sheet (1 to 66) each band of ink stands on.
lines_of() { awk -v lpi="$lpi" -v top="$top" \
  '{ middle = ($1 + $2) / 2 * 72 / 60; printf "%d ", int((middle - top) * lpi / 72) + 1 }'; }

pages_of() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }

# 1. The order form of long lines.
sheets_text "$order" >"$work/order-reference.txt"
for queue in letter a4; do
  lpadmin -d "$queue"
  print_sheets_from_reader "$queue-order" "$queue" 2
  job_geometry
  e2e_expect_eq "$queue: sheets" "$order_sheets" "$(pages_of "$work/$queue-order.pdf")"

  options=(-o "cpi=$cpi" -o "lpi=$lpi" -o "page-top=$top" -o "page-left=$left")
  for name in page-right page-bottom; do
    options+=(-o "$name=$(print_job_options "$job" | sed -n "s/^$name=//p")")
  done
  lp -d "$queue" -t REFERENCE "${options[@]}" -o wrap=false \
    -o 'document-format=text/plain;charset=utf-8' "$work/order-reference.txt" >/dev/null ||
    e2e_fail "$queue: the reference job was not taken"
  cups_jobs_done || e2e_fail "$queue: the reference job did not finish"
  print_pdf "$(cups_job_file "$queue" "$(print_last_job "$queue")")" "$work/$queue-reference.pdf"
  e2e_expect_eq "$queue: reference sheets" "$order_sheets" "$(pages_of "$work/$queue-reference.pdf")"

  pdftoppm -r 60 -gray "$work/$queue-order.pdf" "$work/$queue-order"
  pdftoppm -r 60 -gray "$work/$queue-reference.pdf" "$work/$queue-reference"
  for sheet in $(seq 1 "$order_sheets"); do
    page="$work/$queue-order-$sheet.pgm"
    ref="$work/$queue-reference-$sheet.pgm"
    [ -s "$page" ] && [ -s "$ref" ] || e2e_fail "$queue: sheet $sheet was not rendered"
    cmp -s "$page" "$ref" || e2e_fail "$queue: sheet $sheet differs from the reference's pixels"
    text_lines="$(print_ink_bands "$page" $(strip 0 7) | lines_of)"
    number_lines="$(print_ink_bands "$page" $(strip 40 43) | lines_of)"
    if [ "$sheet" -lt "$order_sheets" ]; then
      e2e_expect_eq "$queue: sheet $sheet, printed lines" "$(seq -s ' ' 5 62) " "$text_lines"
      e2e_expect_eq "$queue: sheet $sheet, line of the page number" "64 " "$number_lines"
    else
      e2e_expect_eq "$queue: last sheet, printed lines" "$(seq -s ' ' 5 31) " "$text_lines"
      e2e_expect_eq "$queue: last sheet, ink of a page number" "" "$number_lines"
    fi
  done
done

# 2. The shipped sample manual: its printed lines fill the sheets, each full sheet with its
# number on line 64, and nothing on lines 1 to 4, 63, 65 and 66.
sample_sheets="$(printed_layout "$sample" |
  perl -e 'local $/; my $n = () = <STDIN> =~ /\r\n/g; print int(($n + 65) / 66)')"
[ "$sample_sheets" -gt 1 ] || e2e_fail "the sample manual fills less than two sheets"
for queue in letter a4; do
  lpadmin -d "$queue"
  print_sheets_from_reader "$queue-sample" "$queue" 1
  job_geometry
  e2e_expect_eq "$queue: sample sheets" "$sample_sheets" "$(pages_of "$work/$queue-sample.pdf")"
  pdftoppm -r 60 -gray "$work/$queue-sample.pdf" "$work/$queue-sample"
  for sheet in $(seq 1 "$sample_sheets"); do
    page="$work/$queue-sample-$sheet.pgm"
    [ -s "$page" ] || e2e_fail "$queue: sample sheet $sheet was not rendered"
    all="$(print_ink_bands "$page" $(strip 0 79) | lines_of)"
    [ -n "$all" ] || e2e_fail "$queue: sample sheet $sheet is blank"
    for blank in 1 2 3 4 63 65 66; do
      case " $all" in
        *" $blank "*) e2e_fail "$queue: sample sheet $sheet has ink on line $blank: $all" ;;
      esac
    done
    number_lines="$(print_ink_bands "$page" $(strip 37 42) | lines_of)"
    beside="$(print_ink_bands "$page" $(strip 0 36) | lines_of)"
    beside+="$(print_ink_bands "$page" $(strip 43 79) | lines_of)"
    case " $beside" in
      *" 64 "*) e2e_fail "$queue: sample sheet $sheet, line 64 holds more than its number" ;;
    esac
    if [ "$sheet" -lt "$sample_sheets" ]; then
      case " $number_lines" in
        *" 64 "*) ;;
        *) e2e_fail "$queue: sample sheet $sheet has no page number on line 64" ;;
      esac
    else
      case " $all" in *" 64 "*) e2e_fail "$queue: the last sample sheet has a page number" ;; esac
    fi
  done
done

# 3. The paper runs out in the middle of a pass of a long document on the raw queue.
lpadmin -d raw
long_lines 'print map { ($_ % 3 ? long_line($_ % 1000) : "Short line $_") . "\r\n" } 1 .. 8000' \
  >"$order"

# paper_out_mid_pass: starts printing the order form, and while its job is being received, some
# pages into the pass, the printer (busy with a job of its own until then) reports the paper out.
# Sets cut to the ID of the reader's job.
paper_out_mid_pass() {
  cups_mode raw hold
  printf 'blocker\r\n' | lp -d raw -t BLOCKER >/dev/null
  cups_wait_printer raw "now printing" || e2e_fail "the blocking job did not start"
  e2e_keys p
  e2e_wait_text "$PRINT_MENU_LINE"
  e2e_keys 2
  cut="$(print_wait_incoming raw)"
  # The spooler is let run in short steps until it holds some pages of the pass, so that the
  # pass's numbers have gone past (01) where the paper runs out. (The reader cannot run further
  # ahead than the socket between them holds.)
  local size=0 i
  kill -STOP "$CUPS_PID"
  for i in $(seq 1 500); do
    # What the spooler holds of the pass so far: the file it receives the job into (named by a
    # number), or the job's document once received.
    size="$(find "$CUPS_DIR/spool" -maxdepth 1 -type f \
      \( -name '[0-9]*' -o -name "$(printf 'd%05d-001' "$cut")" \) -printf '%s\n' |
      sort -n | tail -n 1)"
    size="${size:-0}"
    [ "$size" -gt 20000 ] && break
    kill -CONT "$CUPS_PID"
    sleep 0.005
    kill -STOP "$CUPS_PID"
  done
  if [ "$size" -le 20000 ]; then
    kill -CONT "$CUPS_PID"
    e2e_fail "the pass did not get past its first pages ($size bytes spooled)"
  fi
  cups_mode raw ok
  cups_release raw paper
  sleep 0.5
  kill -CONT "$CUPS_PID"
  e2e_wait_text "THE PRINTER IS OUT OF PAPER OR YOU TURNED IT" 15
  print_settle
}

printed="$(cups_jobs raw | wc -l)"
paper_out_mid_pass
e2e_keys Space
e2e_wait_text "$PRINT_HELP_LINE" 60
cups_jobs_done || e2e_fail "the job after the paper screen did not finish"
rm -f "$CUPS_DIR/out/raw.go"
e2e_expect_eq "jobs printed after the paper ran out" "$((printed + 1))" "$(cups_jobs raw | wc -l)"
grep -a "\[Job $cut\]" "$CUPS_DIR/log/error_log" | grep -qi "cancel" ||
  e2e_fail "the pass the paper cut off (job $cut) was not cancelled"
copy="$(cups_job_file raw "$(print_last_job raw)")"
e2e_expect_eq "the copy's first page number" "(01)" "$(grep -a -o -m 1 '([0-9]*)' "$copy")"
printed_layout "$order" >"$work/copy-expected"
cmp "$work/copy-expected" "$copy" >"$work/copy-cmp" 2>&1 ||
  e2e_fail "the copy after the paper screen is not the layout from (01): $(cat "$work/copy-cmp")"

# Q on the paper screen ends the print: the pass's job is cancelled and nothing more is sent.
printed="$(cups_jobs raw | wc -l)"
paper_out_mid_pass
e2e_keys q
e2e_wait_text "$PRINT_HELP_LINE" 20
e2e_wait_text "$first_line"
e2e_screen | grep -qF "OUT OF PAPER" && e2e_fail "the paper screen stayed after Q"
sleep 1
cups_jobs_done || e2e_fail "a job was left after Q on the paper screen"
rm -f "$CUPS_DIR/out/raw.go"
e2e_expect_eq "jobs queued after Q on the paper screen" "" "$(lpstat -o)"
e2e_expect_eq "jobs printed after Q on the paper screen" "$printed" "$(cups_jobs raw | wc -l)"
grep -a "\[Job $cut\]" "$CUPS_DIR/log/error_log" | grep -qi "cancel" ||
  e2e_fail "the pass Q ended (job $cut) was not cancelled"

e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_STATUS"
e2e_expect_eq "standard error" "" "$(e2e_stderr)"
e2e_pass
