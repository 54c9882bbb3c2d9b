#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and runs them: the hot paths on the headless PC
# (Google Benchmark, bench/hot_paths.cpp), the reader against less in tmux
# (bench/terminal_bench.sh), the first frame on a bare pty (bench/pty_probe.cpp) and the system
# calls under strace (bench/syscall_probe.sh). Prints the tables. Nothing in the repository
# changes apart from build-bench/, unless --write is given: then the tables go into BENCHMARKS.md
# (between its "bench:begin" and "bench:end" marks; the text around them is kept).
#
#   scripts/bench.sh [--write] [--quick] [--no-variant] [--runs N] [--keys N] [--idle SECONDS]
#                    [--filter REGEX]
#
#   --write       update BENCHMARKS.md with the tables, the date, the machine and the commands
#   --quick       short runs (for trying the scripts out; figures are rough)
#   --no-variant  skip the extra build of the reader without the print spooler library
#   --runs/--keys/--idle   passed to bench/terminal_bench.sh (defaults 10, 20, 5); the bare pty
#                 takes three times --runs, the system calls --keys of each key
#   --filter      only the hot-path benchmarks whose names match REGEX
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"

write=0 quick=0 variant=1 runs=10 keys=20 idle=5 filter=""
while [ $# -gt 0 ]; do
  case "$1" in
    --write) write=1; shift ;;
    --quick) quick=1; runs=3; keys=5; idle=2; shift ;;
    --no-variant) variant=0; shift ;;
    --runs) runs="$2"; shift 2 ;;
    --keys) keys="$2"; shift 2 ;;
    --idle) idle="$2"; shift 2 ;;
    --filter) filter="$2"; shift 2 ;;
    -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (try --help)" >&2; exit 2 ;;
  esac
done

log="$(mktemp "${TMPDIR:-/tmp}/manual-bench-build.XXXXXX")"
trap 'rm -f "$log"' EXIT
build_or_show() {
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "bench.sh: failed: $*" >&2
    exit 1
  fi
}

echo "Building (Release) in build-bench/ ..." >&2
build_or_show cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMANUAL_BENCHMARKS=ON -DMANUAL_TESTS=OFF
build_or_show cmake --build "$build" --target manual hot_paths make_document pty_probe
variant_args=()
if [ "$variant" = 1 ]; then
  # The same reader without the print spooler library, to show what loading it costs at start-up.
  build_or_show cmake -S "$root" -B "$build/nocups" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DMANUAL_TESTS=OFF -DMANUAL_CUPS_INCLUDE_DIR=OFF
  build_or_show cmake --build "$build/nocups" --target manual
  variant_args=(--variant "reader without libcups=$build/nocups/manual")
fi

# --- hot paths
gbench_args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  --benchmark_format=json)
[ "$quick" = 1 ] && gbench_args=(--benchmark_repetitions=1 --benchmark_min_time=0.05
  --benchmark_format=json)
[ -n "$filter" ] && gbench_args+=("--benchmark_filter=$filter")
echo "Running the hot-path benchmarks ..." >&2
json="$("$build/hot_paths" "${gbench_args[@]}")"
hot_table="$(printf '%s' "$json" | perl -MJSON::PP -e '
  local $/;
  my $data = JSON::PP->new->decode(<STDIN>);
  my %scale = (ns => 1, us => 1e3, ms => 1e6, s => 1e9);
  sub human {
    my ($ns) = @_;
    return sprintf "%.0f ns", $ns if $ns < 1e4;
    return sprintf "%.1f µs", $ns / 1e3 if $ns < 1e6;
    return sprintf "%.2f ms", $ns / 1e6;
  }
  sub rate {
    my ($v, $unit) = @_;
    return sprintf "%.2f M%s/s", $v / 1e6, $unit if $v >= 1e6;
    return sprintf "%.0f k%s/s", $v / 1e3, $unit;
  }
  print "| benchmark | time | CPU | per item | throughput | counters |\n|---|---:|---:|---:|---:|---|\n";
  for my $b (@{ $data->{benchmarks} }) {
    # With repetitions only the median counts; a single run has no aggregate.
    next if defined $b->{aggregate_name} && $b->{aggregate_name} ne "median";
    next if $b->{error_occurred};
    my $name = $b->{run_name} // $b->{name};
    my $s = $scale{ $b->{time_unit} } // 1;
    my @rate;
    push @rate, sprintf("%.1f MiB/s", $b->{bytes_per_second} / 1048576) if $b->{bytes_per_second};
    push @rate, rate($b->{items_per_second}, " items") if $b->{items_per_second};
    my @counters;
    for my $c (qw(pieces dos_calls_per_line system_calls_per_line system_calls bytes runs)) {
      push @counters, sprintf("%s=%.4g", $c, $b->{$c}) if defined $b->{$c};
    }
    push @counters, $b->{label} if $b->{label};
    my $per = $b->{items_per_second} ? human(1e9 / $b->{items_per_second}) : "";
    printf "| %s | %s | %s | %s | %s | %s |\n", $name, human($b->{real_time} * $s),
      human($b->{cpu_time} * $s), $per, join(", ", @rate), join(", ", @counters);
  }
  my $errors = grep { $_->{error_occurred} } @{ $data->{benchmarks} };
  print "\n$errors benchmark(s) stopped with an error\n" if $errors;
  my $c = $data->{context};
  printf "\nDocument: %s. Median of %d repetitions; items are document lines (pieces for"
    . " BM_ReadFileLinePieces). The Google Benchmark library reports itself built as %s.\n",
    $c->{document} // "?", $data->{benchmarks}[0]{repetitions} // 1,
    $c->{library_build_type} // "?";
')"

# --- terminal
echo "Running the terminal benchmark (reader against less in tmux) ..." >&2
terminal_table="$(bash "$root/bench/terminal_bench.sh" "$build/manual" "$build/make_document" \
  --runs "$runs" --keys "$keys" --idle "$idle" "${variant_args[@]}")"

# --- the first frame on a bare pseudo-terminal
echo "Timing the first frame on a bare pty (reader against less) ..." >&2
pty_dir="$(mktemp -d "${TMPDIR:-/tmp}/manual-pty.XXXXXX")"
trap 'rm -f "$log"; rm -rf "$pty_dir"' EXIT
"$build/make_document" "$pty_dir/MANUAL.TXT"
pty_env="/usr/bin/env PATH=$PATH TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8"
pty_programs=("reader=$pty_env $build/manual" "less=$pty_env LESS= LESSHISTFILE=- $(command -v less) -S MANUAL.TXT")
[ "$variant" = 1 ] && pty_programs+=("reader without libcups=$pty_env $build/nocups/manual")
pty_runs=$((runs * 3))
pty_table="$("$build/pty_probe" --runs "$pty_runs" "$pty_dir" "${pty_programs[@]}" | perl -e '
  my %r;
  my @order;
  while (<STDIN>) {
    my ($name, $times, $bytes, $reads) = /^(.*) first_ms=(\S+) bytes=(\d+) reads=(\d+)$/ or next;
    my @t = sort { $a <=> $b } split /,/, $times;
    my $median = @t % 2 ? $t[$#t / 2] : ($t[@t / 2 - 1] + $t[@t / 2]) / 2;
    $r{$name} = [$median, $t[0], $t[-1], $bytes, $reads];
    push @order, $name;
  }
  print "| program | first frame, median (ms) | fastest-slowest (ms) | ratio to less | bytes | pty reads |\n";
  print "|---|---:|---:|---:|---:|---:|\n";
  for my $name (@order) {
    my ($m, $lo, $hi, $b, $n) = @{ $r{$name} };
    printf "| %s | %.2f | %.2f-%.2f | %.2f | %d | %d |\n", $name, $m, $lo, $hi, $m / $r{less}[0], $b, $n;
  }
')"

# --- system calls
echo "Counting system calls under strace ..." >&2
syscall_table="$(bash "$root/bench/syscall_probe.sh" "$build/manual" "$build/make_document" \
  --keys "$keys")"

load="$(cut -d' ' -f1-3 /proc/loadavg)"
machine="$(nproc) CPUs ($(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')), $(uname -srm)"
compiler="$(c++ --version | head -1)"
stamp="$(date -u '+%Y-%m-%d %H:%M UTC')"

report="$(
  cat <<EOF
Measured $stamp on $machine; load average at the end $load; $compiler, Release build.

### Terminal: the reader against less -S

$terminal_table

### First frame on a bare pseudo-terminal

$pty_table

Each program started $pty_runs times on an 80 x 25 pty with nothing behind it (no terminal, no
tmux), the runs of the programs alternating; the time runs from the fork to the last byte before
the program falls silent for 300 ms (\`bench/pty_probe.cpp\`). Bytes and pty reads of the last run,
the terminal set-up included.

### System calls under strace

$syscall_table

### Hot paths on the headless PC

$hot_table

Commands: \`scripts/bench.sh$([ "$quick" = 1 ] && echo " --quick")$([ "$variant" = 0 ] && echo " --no-variant") --runs $runs --keys $keys --idle $idle\`
(builds with \`cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMANUAL_BENCHMARKS=ON
-DMANUAL_TESTS=OFF\`, then runs \`build-bench/hot_paths --benchmark_repetitions=5\`,
\`bench/terminal_bench.sh build-bench/manual build-bench/make_document\`, \`build-bench/pty_probe\`
and \`bench/syscall_probe.sh build-bench/manual build-bench/make_document\`).
EOF
)"
printf '%s\n' "$report"

if [ "$write" = 1 ]; then
  target="$root/BENCHMARKS.md"
  if [ -f "$target" ] && grep -q '^<!-- bench:begin -->$' "$target" &&
    grep -q '^<!-- bench:end -->$' "$target"; then
    REPORT="$report" perl -0pi -e \
      's/^<!-- bench:begin -->\n.*?^<!-- bench:end -->$/<!-- bench:begin -->\n$ENV{REPORT}\n<!-- bench:end -->/ms' \
      "$target"
  else
    printf '# Benchmarks\n\n<!-- bench:begin -->\n%s\n<!-- bench:end -->\n' "$report" >"$target"
  fi
  echo "bench.sh: wrote $target" >&2
fi
