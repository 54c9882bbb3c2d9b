# Helpers for the end-to-end tests that print from the reader through the private spooler of
# cups_lib.sh. Source lib.sh and cups_lib.sh first.
#
#   print_use_spooler           the reader started by e2e_start talks to the private spooler
#   print_order_form            P, 2, and wait until the viewer is back
#   print_last_job QUEUE        the ID of the job the queue printed last
#   print_pdf FILE OUT          the PDF inside a printer's job (without its job language wrapper)
#   print_job_options ID        the options the spooler handed the job's formatter (one a line)
#   print_layout DOC            the bytes a raw printer gets for the document DOC
#   print_without_numbers       printer bytes (standard input) without their page-number blocks
#   print_wait_incoming QUEUE   waits until the queue receives a job; prints its ID
#   print_expect_message A B    the screen of a job that printed nothing, with lines A and B
#   print_settle                waits until a message screen waits for its key
#   print_ink_bands PGM X0 X1   the bands of rows with ink on a rendered page between two pixel
#                               columns, "first last" a line
#   print_from_reader NAME QUEUE KEY
#                               prints the manual (KEY 1) or the order form (KEY 2) on QUEUE, made
#                               the default destination; sets job to its ID there
#   print_sheets_start KEPT TOOL...
#                               the start of a test of rendered sheets (see there)

PRINT_HELP_LINE="Use Arrow keys, PgUp, PgDn, Home, keys. Escape to end, P to print"
PRINT_MENU_LINE="2. Print Registration / Order form."
PRINT_STATUS_LINE=" (v 1.00) QUIBBLEDOR    -- PUSH   'Q'  TO EXIT PRINT --   PRINTING DOCUMENT     "

# The reader runs with a clean environment; it learns where the spooler is from CUPS_SERVER.
print_use_spooler() {
  local real="$E2E_BIN"
  E2E_BIN="$E2E_WORK/manual-with-spooler"
  cat >"$E2E_BIN" <<WRAP
#!/bin/sh
CUPS_SERVER='$CUPS_SERVER' exec '$real' "\$@"
WRAP
  chmod 755 "$E2E_BIN"
}

# P, 2, and the viewer back again, with the manual's first line $1.
print_order_form() {
  e2e_keys p
  e2e_wait_text "$PRINT_MENU_LINE"
  e2e_keys 2
  e2e_wait_gone "$PRINT_MENU_LINE" 20
  e2e_wait_text "$PRINT_HELP_LINE" 20
  e2e_wait_text "$1"
}

print_last_job() { cups_jobs "$1" | tail -n 1; }

print_pdf() {
  perl -0777 -ne 'print $1 if /(%PDF-.*%%EOF)/s' "$1" >"$2"
  [ -s "$2" ] || e2e_fail "no PDF in $1"
}

# The options from the spooler's log line that starts the job's first filter: argv[5].
print_job_options() {
  grep -a "\[Job $1\] argv\[5\]=" "$CUPS_DIR/log/error_log" | head -n 1 |
    sed 's/^.*argv\[5\]="//; s/"$//' | tr ' ' '\n'
}

# Reads a binary grey map (P5, as pdftoppm -gray writes it) and prints the bands of rows that
# hold ink (any pixel darker than mid-grey) between pixel columns $2 and $3, each as its first
# and last row.
print_ink_bands() {
  perl -e '
    my ($file, $x0, $x1) = @ARGV;
    open(my $f, "<:raw", $file) or die "cannot read $file";
    local $/;
    my $data = <$f>;
    $data =~ s/^P5\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s//s or die "not a grey map";
    my ($w, $h) = ($1, $2);
    $x1 = $w - 1 if $x1 > $w - 1;
    my $start = -1;
    for my $y (0 .. $h - 1) {
      my $row = substr($data, $y * $w + $x0, $x1 - $x0 + 1);
      my $ink = ($row =~ tr/\x00-\x7f//) > 0;
      if ($ink && $start < 0) { $start = $y; }
      if (!$ink && $start >= 0) { print "$start ", $y - 1, "\n"; $start = -1; }
    }
    print "$start ", $h - 1, "\n" if $start >= 0;
  ' "$1" "$2" "$3"
}

# The paper and message screens show their words, sound their tones, and only then drop the keys
# typed so far and wait for a new one: a key sent the moment the words appear may be dropped.
print_settle() { sleep 0.5; }

# print_layout DOC: the bytes a raw printer gets for DOC (lines of at most 80 characters ending
# in CR LF): 4 blank lines, then the lines with a page-number block after every 58 of them when
# more follow.
print_layout() {
  perl -e '
    open(my $f, "<:raw", $ARGV[0]) or die "cannot read $ARGV[0]";
    local $/;
    my @lines = split /\r\n/, <$f>;
    print "\r\n" x 4;
    for my $i (1 .. @lines) {
      if ($i > 1 && ($i - 1) % 58 == 0) {
        printf "\r\n%s(%02d)\r\n%s", " " x 37, ($i - 1) / 58, "\r\n" x 6;
      }
      print $lines[$i - 1], "\r\n";
    }
  ' "$1"
}

# print_without_numbers: the printer bytes on standard input without their page-number blocks
# (a blank line, the number in parentheses from column 38, six blank lines).
print_without_numbers() {
  perl -0777 -pe 's/\r\n {37}\(\d\d+\)\r\n(?:\r\n){6}//g'
}

# print_wait_incoming QUEUE: waits until a job of the queue is being received (the reader is in
# the middle of a printing pass: its job is held until the pass ends); prints its ID.
print_wait_incoming() {
  local i id
  for i in $(seq 1 400); do
    id="$(lpstat -l -o "$1" 2>/dev/null | awk '/^[^ \t]/ { job = $1 } /job-incoming|job-hold-until-specified/ { print job; exit }')"
    if [ -n "$id" ]; then
      echo "${id##*-}"
      return 0
    fi
    sleep 0.02
  done
  e2e_fail "no job of $1 was ever being received"
}

# print_expect_message FIRST REASON: the screen of a job that printed nothing, rows 10 to 14.
print_expect_message() {
  e2e_wait_text "$1" 15
  e2e_expect_eq "message, row 10" "$(printf '%11s%s' '' "$1")" "$(e2e_row 10 | sed 's/ *$//')"
  e2e_expect_eq "message, row 11" "$(printf '%11s%s' '' "$2" | sed 's/ *$//')" \
    "$(e2e_row 11 | sed 's/ *$//')"
  e2e_expect_eq "message, row 12" "           Nothing was printed." "$(e2e_row 12 | sed 's/ *$//')"
  e2e_expect_eq "message, row 14" "                        PRESS ANY KEY TO CONTINUE" \
    "$(e2e_row 14 | sed 's/ *$//')"
  e2e_expect_eq "status line during the message" "$PRINT_STATUS_LINE" "$(e2e_row 25)"
}

# P, KEY, and the viewer back once the job has finished; NAME is for the messages.
print_from_reader() {
  local name="$1" queue="$2" key="$3" before
  lpadmin -d "$queue"
  before="$(print_last_job "$queue")"
  e2e_keys p
  e2e_wait_text "$PRINT_MENU_LINE"
  e2e_keys "$key"
  e2e_wait_gone "$PRINT_MENU_LINE" 20
  e2e_wait_text "$PRINT_HELP_LINE" 30
  cups_jobs_done || e2e_fail "$name: the job did not finish"
  job="$(print_last_job "$queue")"
  [ -n "$job" ] && [ "$job" != "$before" ] || e2e_fail "$name: nothing was printed"
}

# The start of a test that renders printed sheets: the tools TOOL... must be there, $ppd names the
# Generic PDF Printer driver (which must be installed), and the private spooler is started. When
# the test ends the spooler stops (its log shown after a failure) and, with KEEP set, the
# sheets ($E2E_WORK/sheets) and the spooler's log are kept in the directory KEPT.
print_sheets_start() {
  PRINT_KEPT="$1"
  shift
  trap 'rc=$?; [ $rc -ne 0 ] && cups_show_log; [ -n "${KEEP:-}" ] && print_keep_sheets; cups_stop; e2e_cleanup' EXIT
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is not installed"
  done
  ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
  [ -r "$ppd" ] || e2e_fail "the Generic PDF Printer driver is not installed ($ppd)"
  cups_start || e2e_fail "the private print spooler could not be started"
}

print_keep_sheets() {
  rm -rf "$PRINT_KEPT" && mkdir -p "$PRINT_KEPT" || return
  [ -d "$E2E_WORK/sheets" ] && cp -r "$E2E_WORK/sheets/." "$PRINT_KEPT/"
  [ -r "$CUPS_DIR/log/error_log" ] && cp "$CUPS_DIR/log/error_log" "$PRINT_KEPT/"
}
