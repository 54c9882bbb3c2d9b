#!/usr/bin/env bash
# System calls of the reader (and of less -S, where the figure means the same) under strace, in
# an 80 x 25 tmux window on the benchmark document: the writes of the first frame and of each
# key, the calls of the background scan per document line, and the calls of each Down and PgDn,
# sorted by what they are for.
#
#   bench/syscall_probe.sh READER MAKE_DOCUMENT [--keys N] [--term TERM]
#
# The programs run under `strace -f -o TRACE` (every call, one line each); the trace is then cut
# into phases by what the program does (not by time, so strace's own slowness does not matter):
#   first frame   the writes from the start to the first look for a key (a poll, or less's read
#                 of the terminal), but for those that set up the terminal (the alternate screen,
#                 the keypad mode), which are counted apart
#   scan          from that first look to the first wait that blocks (poll with no timeout):
#                 the background scan, one line per pass of the key loop
#   each key      from the wait that a key ended to the next wait that blocks
# N Down keys are sent, then N PgDn keys, each once the trace has been still for 0.2 s. Prints a
# Markdown table on standard output.
set -euo pipefail

BENCH_USAGE="READER MAKE_DOCUMENT [--keys N] [--term TERM]"
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
bench_programs "$@"
shift 2
keys=20 term=tmux-256color
while [ $# -gt 0 ]; do
  case "$1" in
    --keys) keys="$2"; shift 2 ;;
    --term) term="$2"; shift 2 ;;
    *) usage ;;
  esac
done
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
less="$(command -v less)" || { echo "less is not installed" >&2; exit 1; }
strace="$(command -v strace)"

bench_start "$make_document" manual-syscalls

# Waits until file $1 has not grown for $2 seconds (at most 30 s).
quiet() {
  local last=-1 size i
  for i in $(seq 1 600); do
    size="$(stat -c %s "$1" 2>/dev/null || echo 0)"
    if [ "$size" = "$last" ] && [ "$size" -gt 0 ]; then return 0; fi
    last="$size"
    sleep "$2"
  done
  echo "the trace $1 did not come to rest" >&2
  exit 1
}

# Runs one program under strace and drives it: N Down, N PgDn, then its way out ($2: a key).
probe() {
  local name="$1" out="$2"
  shift 2
  tmux -L "$socket" -f /dev/null new-session -d -s "$name" -x 80 -y 25 -c "$work/doc" \
    env -i "PATH=$PATH" "HOME=$work" "TERM=$term" LANG=C.UTF-8 LC_ALL=C.UTF-8 LESS= \
    LESSHISTFILE=- "$strace" -f -o "$work/$name.trace" "$@"
  quiet "$work/$name.trace" 0.5
  local key i
  for key in Down PageDown; do
    for i in $(seq 1 "$keys"); do
      tmux -L "$socket" send-keys -t "$name" "$key"
      quiet "$work/$name.trace" 0.2
    done
  done
  tmux -L "$socket" send-keys -t "$name" "$out"
  for i in $(seq 1 100); do
    tmux -L "$socket" has-session -t "$name" 2>/dev/null || break
    sleep 0.05
  done
}

probe reader Escape "$reader"
probe less q "$less" -S MANUAL.TXT

perl -e '
  my ($dir, $keys, $doc_lines) = @ARGV;
  my $scanned = $doc_lines - 22;  # the window shows the first 22 lines before the scan starts
  my %r;
  for my $name ("reader", "less") {
    open my $fh, "<", "$dir/$name.trace" or die "$name.trace: $!";
    # Each call with its kind: document (reads and moves of MANUAL.TXT), write (to the terminal),
    # key (reading the terminal, and the reader polls that wait for the rest of a key), look (the
    # reader key loop polls that do not wait), wait (a wait for a key: the reader poll without a
    # timeout; less reads its terminal and waits in the read), other.
    my (%doc, $tty, @calls);
    while (<$fh>) {
      next unless /^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+)/;
      my ($call, $args, $result) = ($1, $2, $3);
      $doc{$result} = 1 if $call =~ /^open/ && $args =~ /"MANUAL\.TXT"/ && $result >= 0;
      $tty = $result if $call =~ /^open/ && $args =~ m{"/dev/(tty|pts/\d+)"} && $result >= 0;
      my ($fd) = $args =~ /^(\d+)/;
      my $kind = "other";
      my $start = 0;  # a key begins here
      if ($call =~ /^(p?read(64)?|lseek)$/ && defined $fd && $doc{$fd}) {
        $kind = "document";
      } elsif ($call eq "write" && defined $fd && $fd == 1) {
        $kind = "write";
      } elsif ($name eq "reader" && $call eq "poll") {
        my ($timeout) = $args =~ /,\s*(-?\d+)$/;
        $kind = $args =~ /fd=3/ ? ($timeout < 0 ? "wait" : "look") : "key";
        $start = $kind eq "wait";
      } elsif ($call eq "read" && defined $fd && ($name eq "reader" ? $fd == 0 : defined $tty && $fd == $tty)) {
        $kind = "key";
        $start = $name eq "less" && $args =~ /^\d+, "(\\33|q)"/;
      }
      # The terminal set-up: the alternate screen, the keypad mode.
      my $setup = $kind eq "write" && $args =~ /\\33\[\?(1049|1)h/;
      push @calls, {call => $call, kind => $kind, start => $start, setup => $setup};
    }
    # The first frame: the writes up to the first look for a key, but for the terminal set-up.
    my $i = 0;
    my ($writes, $setup) = (0, 0);
    for (; $i < @calls && $calls[$i]{kind} !~ /^(look|wait|key)$/; $i++) {
      next unless $calls[$i]{kind} eq "write";
      if ($calls[$i]{setup}) { $setup++ } else { $writes++ }
    }
    $r{"$name.first_writes"} = $writes;
    $r{"$name.setup_writes"} = $setup;
    # The reader background scan: up to its first wait.
    if ($name eq "reader") {
      my $total = 0;
      for (; $i < @calls && $calls[$i]{kind} ne "wait"; $i++) { $r{"reader.scan_$calls[$i]{kind}"}++; $total++ }
      $r{"reader.scan_total"} = $total;
    }
    # Keys: each from where it begins to where the next one begins.
    my @keys;
    for (; $i < @calls; $i++) {
      push @keys, {} if $calls[$i]{start};
      next unless @keys;
      $keys[-1]{$calls[$i]{kind}}++;
      $keys[-1]{total}++;
    }
    # A wait that a signal ended carries no key.
    @keys = grep { $_->{key} } @keys;
    die "$name: found " . scalar(@keys) . " keys, sent " . (2 * $keys + 1) . "\n" if @keys < 2 * $keys;
    for my $k (["down", 0], ["pgdn", $keys]) {
      my ($label, $from) = @$k;
      my %sum;
      for my $key (@keys[$from .. $from + $keys - 1]) { $sum{$_} += $key->{$_} for keys %$key }
      $r{"$name.${label}_$_"} = $sum{$_} / $keys for keys %sum;
    }
  }
  sub v { my $v = $r{$_[0]} // 0; return $v == int($v) ? $v : sprintf "%.2f", $v }
  sub per_line { return sprintf "%.2f", ($r{$_[0]} // 0) / $scanned }
  print "| figure | reader | less |\n|---|---:|---:|\n";
  printf "| write calls for the first frame | %s | %s |\n", v("reader.first_writes"), v("less.first_writes");
  printf "| write calls setting up the terminal before it | %s | %s |\n", v("reader.setup_writes"),
    v("less.setup_writes");
  for my $k (["Down", "down"], ["PgDn", "pgdn"]) {
    my ($label, $key) = @$k;
    printf "| write calls per %s | %s | %s |\n", $label, v("reader.${key}_write"), v("less.${key}_write");
  }
  printf "| system calls per scanned line, its key poll included | %s | - |\n", per_line("reader.scan_total");
  printf "| ... document reads and moves | %s | - |\n", per_line("reader.scan_document");
  printf "| ... key polls | %s | - |\n", per_line("reader.scan_look");
  for my $k (["Down", "down"], ["PgDn", "pgdn"]) {
    my ($label, $key) = @$k;
    printf "| system calls per %s, all | %s | %s |\n", $label, v("reader.${key}_total"), v("less.${key}_total");
    printf "| ... document reads and moves | %s | %s |\n", v("reader.${key}_document"), v("less.${key}_document");
    printf "| ... writes | %s | %s |\n", v("reader.${key}_write"), v("less.${key}_write");
    printf "| ... reading the key (terminal reads, the waits and polls for it) | %s | %s |\n",
      v("reader.${key}_key") + v("reader.${key}_wait") + v("reader.${key}_look"), v("less.${key}_key");
    printf "| ... other | %s | %s |\n", v("reader.${key}_other"), v("less.${key}_other");
  }
  print "\nscanned lines: $scanned of $doc_lines (the first 22 are read when the view opens); ",
    "keys: $keys Down, then $keys PgDn\n";
' "$work" "$keys" "$doc_lines"
