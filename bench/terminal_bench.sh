#!/usr/bin/env bash
# Terminal benchmark: the reader against `less -S` on the same document, in the same run, each in
# an 80 x 25 tmux window with TERM=tmux-256color and LANG=C.UTF-8.
#
#   bench/terminal_bench.sh READER MAKE_DOCUMENT [--runs N] [--keys N] [--idle SECONDS]
#                           [--variant LABEL=PATH] [--term TERM]
#
# READER is the built reader, MAKE_DOCUMENT the program that writes the benchmark document
# (bench/make_document.cpp: 779 CR LF lines of prose with wide lines and TAB rows). The document is
# handed to both programs unchanged: less deletes a CR that comes right before a line feed, so it
# shows the same text without ^M. A --variant is another build of the reader measured in the same
# run (its own column). --term changes TERM (default tmux-256color) for trying other terminal
# descriptions. Prints a Markdown table (metric | reader | less | ratio) on standard
# output; everything else goes into a temporary directory that is removed at the end.
set -euo pipefail

BENCH_USAGE="READER MAKE_DOCUMENT [--runs N] [--keys N] [--idle SECONDS] \
[--variant LABEL=PATH] [--term TERM]"
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
bench_programs "$@"
shift 2
runs=10 keys=20 idle=5 variant_label="" variant="" term=tmux-256color
while [ $# -gt 0 ]; do
  case "$1" in
    --variant)
      variant_label="${2%%=*}"
      variant="$(absolute_path "${2#*=}")"
      if [ ! -x "$variant" ] || [ -z "$variant_label" ]; then usage; fi
      shift 2
      ;;
    --runs) runs="$2"; shift 2 ;;
    --keys) keys="$2"; shift 2 ;;
    --idle) idle="$2"; shift 2 ;;
    --term) term="$2"; shift 2 ;;
    *) usage ;;
  esac
done
[ -x "$reader" ] || { echo "not an executable: $reader" >&2; exit 1; }
[ -x "$make_document" ] || { echo "not an executable: $make_document" >&2; exit 1; }
less="$(command -v less)" || { echo "less is not installed" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"

bench_start "$make_document" manual-bench

# One argument a line: a clean environment, then the program.
environment=(env -i "PATH=$PATH" "HOME=$work" "TERM=$term" LANG=C.UTF-8 LC_ALL=C.UTF-8
  LESSHISTFILE=- LESS=)
printf '%s\n' "${environment[@]}" "$reader" >"$work/reader.cmd"
printf '%s\n' "${environment[@]}" "$less" -S MANUAL.TXT >"$work/less.cmd"
programs=(--program reader=0 --program less=1)
if [ -n "$variant" ]; then
  printf '%s\n' "${environment[@]}" "$variant" >"$work/variant.cmd"
  programs+=(--program variant=2)
fi

# The windows keep their 80 x 25 whatever the size of the control client that measures them.
tmux -L "$socket" -f /dev/null new-session -d -s bench -n reader -x 80 -y 25 -c "$work/doc" \
  sleep 100000
tmux -L "$socket" new-window -d -t bench:1 -n less -c "$work/doc" sleep 100000
tmux -L "$socket" new-window -d -t bench:2 -n variant -c "$work/doc" sleep 100000
# (tmux 3.3a stops with a segmentation fault on new-window once window-size is manual and no
# client is attached, so the option comes after the windows.)
tmux -L "$socket" set-option -g window-size manual >/dev/null
tmux -L "$socket" set-option -g remain-on-exit on >/dev/null
tmux -L "$socket" resize-window -t bench:0 -x 80 -y 25
tmux -L "$socket" resize-window -t bench:1 -x 80 -y 25
tmux -L "$socket" resize-window -t bench:2 -x 80 -y 25

perl "$here/terminal_probe.pl" --socket "$socket" --session bench --work "$work" \
  --runs "$runs" --keys "$keys" --idle "$idle" "${programs[@]}" >"$work/results"

for window in 0 1 2; do
  size="$(tmux -L "$socket" display-message -p -t "bench:$window" '#{pane_width}x#{pane_height}')"
  [ "$size" = "80x25" ] || { echo "window $window was $size, not 80x25" >&2; exit 1; }
done

# --- the table
perl -e '
  my ($results, $keys, $idle, $runs, $variant) = @ARGV;
  open my $fh, "<", $results or die;
  my %r;
  while (<$fh>) { chomp; my ($k, $v) = split /=/, $_, 2; $r{$k} = $v }
  sub median { my @v = sort { $a <=> $b } @_; @v % 2 ? $v[$#v / 2] : ($v[@v / 2 - 1] + $v[@v / 2]) / 2 }
  my @programs = ("reader", "less", $variant ne "" ? ("variant") : ());
  for my $p (@programs) {
    my @s = sort { $a <=> $b } split /,/, $r{"$p.first_ms"};
    $r{"$p.first_median"} = median(@s);
    $r{"$p.first_range"} = sprintf "%.1f-%.1f", $s[0], $s[-1];
    $r{"$p.per_down"} = $r{"$p.down_bytes"} / $keys;
    $r{"$p.per_pgdn"} = $r{"$p.pgdn_bytes"} / $keys;
    for my $k ("down", "pgdn") {
      my $n = $r{"$p.${k}_unchanged"};
      warn "$p: $n of the $k keys changed nothing on the screen\n" if $n;
    }
  }
  sub ratio {
    my ($a, $b) = @_;
    return $a == 0 ? "-" : "inf" if $b == 0;
    return sprintf "%.2f", $a / $b;
  }
  my @metrics = (
    ["first full frame, median of $runs (ms)", "first_median", "%.1f"],
    ["first full frame, fastest-slowest (ms)", "first_range", "%s", 1],
    ["bytes written for the first frame", "first_bytes", "%d"],
    ["bytes per Down ($keys keys)", "per_down", "%.1f"],
    ["bytes per PgDn ($keys keys)", "per_pgdn", "%.1f"],
    ["peak memory, VmHWM (KiB)", "vmhwm_kb", "%d"],
    ["idle CPU over $idle s (clock ticks)", "idle_ticks", "%d"],
    ["idle CPU over $idle s (ms, schedstat)", "idle_cpu_ms", "%.3f"],
    ["idle wake-ups over $idle s (context switches)", "idle_wakeups", "%d"],
  );
  my $extra = $variant ne "" ? " $variant | ratio $variant/less |" : "";
  my $extra_rule = $variant ne "" ? "---:|---:|" : "";
  print "| metric | reader | less | ratio reader/less |$extra\n|---|---:|---:|---:|$extra_rule\n";
  for my $m (@metrics) {
    my ($label, $key, $format, $noratio) = @$m;
    my ($a, $b) = ($r{"reader.$key"}, $r{"less.$key"});
    printf "| %s | $format | $format | %s |", $label, $a, $b, $noratio ? "" : ratio($a, $b);
    if ($variant ne "") {
      my $c = $r{"variant.$key"};
      printf " $format | %s |", $c, $noratio ? "" : ratio($c, $b);
    }
    print "\n";
  }
  print "\nbytes by kind: the first frame (last run), and per key (sorted by bench/terminal_probe.pl):\n\n";
  print "| kind | reader first frame | less first frame | reader Down | less Down | reader PgDn |",
    " less PgDn |\n|---|---:|---:|---:|---:|---:|---:|\n";
  my %label = (text => "text (not spaces)", spaces => "spaces", sgr => "colours, attributes",
    cursor => "cursor moves", scroll => "scrolling, line feeds", erase => "erase, insert",
    other => "other controls");
  for my $k (qw(text spaces sgr cursor scroll erase other)) {
    printf "| %s |", $label{$k};
    printf " %d | %d |", $r{"reader.first_kind_$k"}, $r{"less.first_kind_$k"};
    for my $col (["reader", "down"], ["less", "down"], ["reader", "pgdn"], ["less", "pgdn"]) {
      printf " %.1f |", $r{"$col->[0].$col->[1]_kind_$k"} / $keys;
    }
    print "\n";
  }
  print "\nfirst-frame runs (ms), in order: ";
  print join("; ", map { "$_ " . join(" ", split /,/, $r{"$_.first_ms"}) } @programs), "\n";
' "$work/results" "$keys" "$idle" "$runs" "$variant_label"
echo "document: $doc_lines CR LF lines, $doc_bytes bytes; $("$less" --version | head -1);" \
  "$(tmux -V); TERM=$term, LANG=C.UTF-8, 80 x 25"
