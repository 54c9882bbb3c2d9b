# What the terminal benchmarks share (sourced by bench/terminal_bench.sh and
# bench/syscall_probe.sh).

# Says how the script is called (BENCH_USAGE: its arguments) and ends it.
usage() {
  echo "usage: $0 $BENCH_USAGE" >&2
  exit 2
}

# The two programs every terminal benchmark takes first: the reader ($1) and the program that
# writes the benchmark document ($2), as absolute paths in reader and make_document.
bench_programs() {
  [ $# -ge 2 ] || usage
  reader="$(absolute_path "$1")"
  make_document="$(absolute_path "$2")"
}

# The absolute path of file $1.
absolute_path() {
  echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}

# A temporary directory $work with the benchmark document in $work/doc/MANUAL.TXT (written by
# $1, the make_document program; doc_lines and doc_bytes tell its size), and the name $socket for
# a private tmux server. $2 names both. Everything goes again when the script ends.
bench_start() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/$2.XXXXXX")"
  export TMUX_TMPDIR="$work"
  unset TMUX
  socket="$2-$$"
  trap bench_end EXIT
  trap 'exit 1' INT TERM HUP
  mkdir "$work/doc"
  "$1" "$work/doc/MANUAL.TXT"
  doc_lines="$(wc -l <"$work/doc/MANUAL.TXT")"
  doc_bytes="$(wc -c <"$work/doc/MANUAL.TXT")"
}

bench_end() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
