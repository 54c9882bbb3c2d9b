# Helpers for the end-to-end tests: the built reader runs in a private tmux server at 80 x 25,
# the tests type keys into it and read the screen back.
#
# A test script sources this file, calls e2e_init "$1" (the path of the built binary), then
#   e2e_start DIR [TERM] [LANG]    start the reader in DIR (TERM defaults to tmux-256color)
#   e2e_keys KEY...                send keys (tmux key names: Down, Escape, F3, C-c, ...)
#   e2e_wait_text TEXT [SECONDS]   wait until the screen shows TEXT
#   e2e_screen / e2e_screen_colors the screen as plain text (trailing spaces kept) / with SGR codes
#   e2e_row N                      row N (1-25) of the screen
#   e2e_wait_exit [SECONDS]        wait for the reader to end; sets E2E_STATUS
#   e2e_expect_tty_restored        the terminal's modes and screen are given back
#   e2e_expect_no_input_left       nothing the terminal sent reaches the shell after the end
#   e2e_cpu_ticks                  user + system clock ticks the reader has used so far
# Every helper fails the test (exit 1 with a message) when something does not happen in time.
# The tmux server and the temporary files are removed when the script exits.

set -u

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${E2E_SOCKET:-}" ] && tmux -L "$E2E_SOCKET" has-session 2>/dev/null; then
    echo "--- screen at the failure:" >&2
    tmux -L "$E2E_SOCKET" capture-pane -p -N -t "$E2E_PANE" 2>/dev/null | sed 's/^/| /' >&2
  fi
  exit 1
}

e2e_cleanup() {
  if [ -n "${E2E_SOCKET:-}" ]; then
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  fi
  if [ -n "${E2E_WORK:-}" ] && [ -d "$E2E_WORK" ]; then
    rm -rf "$E2E_WORK"
  fi
}

e2e_init() {
  [ $# -ge 1 ] && [ -n "$1" ] || e2e_fail "usage: $0 PATH-OF-MANUAL-BINARY"
  E2E_BIN="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  [ -x "$E2E_BIN" ] || e2e_fail "not an executable: $1"
  command -v tmux >/dev/null || e2e_fail "tmux is not installed"
  E2E_WORK="$(mktemp -d "${TMPDIR:-/tmp}/manual-e2e.XXXXXX")"
  # The tmux server's socket lives in the work directory and goes with it.
  export TMUX_TMPDIR="$E2E_WORK"
  unset TMUX
  E2E_SOCKET="manual-e2e-$$-$RANDOM"
  E2E_PANE="e2e:0.0"
  E2E_STATUS=""
  trap e2e_cleanup EXIT
  trap 'exit 1' INT TERM HUP
}

# A fresh empty directory under the test's work directory.
e2e_dir() {
  local dir
  dir="$(mktemp -d "$E2E_WORK/dir.XXXXXX")"
  echo "$dir"
}

# Starts the reader in directory $1 with TERM $2 and LANG $3 in a new tmux server of its own.
# The wrapper shell records the pane's terminal modes before and after the run (stty -g), the
# reader's process id and its exit status, and then, for a moment without echo, the input that
# is left for whatever runs next; then it stays so that the pane can still be read.
e2e_start() {
  local dir="$1" term="${2:-tmux-256color}" lang="${3:-C.UTF-8}"
  E2E_RUN="$(mktemp -d "$E2E_WORK/run.XXXXXX")"
  E2E_STATUS=""
  cat >"$E2E_RUN/wrapper.sh" <<EOF
stty -g >'$E2E_RUN/stty.before'
sh -c 'echo \$\$ >"$E2E_RUN/pid.tmp"; mv "$E2E_RUN/pid.tmp" "$E2E_RUN/pid"; exec "\$0" 2>"$E2E_RUN/stderr"' '$E2E_BIN'
echo \$? >'$E2E_RUN/status.tmp'
stty -g >'$E2E_RUN/stty.after'
mv '$E2E_RUN/status.tmp' '$E2E_RUN/status'
stty -icanon -echo min 0 time 3
cat >'$E2E_RUN/leftover.tmp'
stty "\$(cat '$E2E_RUN/stty.after')"
mv '$E2E_RUN/leftover.tmp' '$E2E_RUN/leftover'
exec sleep 100000
EOF
  # On a loaded machine a tmux server now and then exits while it starts ("server exited
  # unexpectedly"); the wrapper has not run then, so starting again is safe.
  local i started=""
  for i in 1 2 3; do
    if tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s e2e -x 80 -y 25 -c "$dir" \
      env -i PATH="$PATH" HOME="$E2E_WORK" TERM="$term" LANG="$lang" LC_ALL="$lang" \
      sh "$E2E_RUN/wrapper.sh"; then
      started=1
      break
    fi
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
    rm -f "$E2E_RUN"/pid* "$E2E_RUN"/status* "$E2E_RUN"/stty.* "$E2E_RUN"/stderr
    sleep 0.5
  done
  [ -n "$started" ] || e2e_fail "tmux did not start"
  for i in $(seq 1 100); do
    [ -s "$E2E_RUN/pid" ] && break
    sleep 0.05
  done
  [ -s "$E2E_RUN/pid" ] || e2e_fail "the reader did not start"
  E2E_PID="$(cat "$E2E_RUN/pid")"
}

# Ends the tmux server of the current run, so that the next e2e_start can begin afresh.
e2e_stop() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
}

e2e_keys() {
  tmux -L "$E2E_SOCKET" send-keys -t "$E2E_PANE" "$@" || e2e_fail "tmux send-keys $*"
}

# Sends text literally, byte for byte.
e2e_text() {
  tmux -L "$E2E_SOCKET" send-keys -t "$E2E_PANE" -l "$1" || e2e_fail "tmux send-keys -l $1"
}

e2e_screen() {
  tmux -L "$E2E_SOCKET" capture-pane -p -N -t "$E2E_PANE"
}

e2e_screen_colors() {
  tmux -L "$E2E_SOCKET" capture-pane -p -N -e -t "$E2E_PANE"
}

# The look of the cell at row $1, column $2 (1-based) as tmux holds it: "fg=F bg=B" with the
# colour numbers (or "default"), then " bold", " blink", " reverse" when set.
e2e_cell_style() {
  e2e_screen_colors | perl -CS -e '
    my ($row, $col) = @ARGV;
    my %s = (fg => "default", bg => "default", bold => 0, blink => 0, reverse => 0);
    my $r = 0;
    while (my $line = <STDIN>) {
      $r++;
      chomp $line;
      my $c = 0;
      while (length $line) {
        if ($line =~ s/^\e\[([0-9;]*)m//) {
          my @p = split /;/, $1;
          @p = (0) unless @p;
          while (@p) {
            my $n = shift @p;
            if ($n == 0) { %s = (fg => "default", bg => "default", bold => 0, blink => 0, reverse => 0) }
            elsif ($n == 1) { $s{bold} = 1 } elsif ($n == 22) { $s{bold} = 0 }
            elsif ($n == 5) { $s{blink} = 1 } elsif ($n == 25) { $s{blink} = 0 }
            elsif ($n == 7) { $s{reverse} = 1 } elsif ($n == 27) { $s{reverse} = 0 }
            elsif ($n >= 30 && $n <= 37) { $s{fg} = $n - 30 } elsif ($n == 39) { $s{fg} = "default" }
            elsif ($n >= 40 && $n <= 47) { $s{bg} = $n - 40 } elsif ($n == 49) { $s{bg} = "default" }
            elsif ($n >= 90 && $n <= 97) { $s{fg} = $n - 90 + 8 }
            elsif ($n >= 100 && $n <= 107) { $s{bg} = $n - 100 + 8 }
            elsif (($n == 38 || $n == 48) && @p >= 2 && $p[0] == 5) {
              shift @p; $s{$n == 38 ? "fg" : "bg"} = shift @p;
            }
          }
          next;
        }
        $line =~ s/^\e[^a-zA-Z]*[a-zA-Z]// and next;
        $line =~ s/^.//;
        $c++;
        if ($r == $row && $c == $col) {
          print "fg=$s{fg} bg=$s{bg}", ($s{bold} ? " bold" : ""), ($s{blink} ? " blink" : ""),
            ($s{reverse} ? " reverse" : ""), "\n";
          exit 0;
        }
      }
    }
    print "no such cell\n";
  ' "$1" "$2"
}

e2e_row() {
  e2e_screen | sed -n "${1}p"
}

# The first line of a message screen (row 10), without its trailing spaces.
e2e_message() {
  e2e_row 10 | sed 's/ *$//'
}

# The first lines of the program's message screens, as e2e_message shows them.
E2E_GENERIC_MESSAGE="           Sorry, an error has occurred while attempting to"
E2E_MEMORY_MESSAGE="           Sorry, I can't find enough memory to display the"

# Writes a small script named $1 into the work directory that runs the shell commands $2, and
# prints its path: for starting the reader another way (as E2E_BIN).
e2e_launcher() {
  printf '#!/bin/sh\n%s\n' "$2" >"$E2E_WORK/$1"
  chmod 755 "$E2E_WORK/$1"
  echo "$E2E_WORK/$1"
}

# Cursor as tmux sees it: "column row visible" (0-based; visible is 1 or 0).
e2e_cursor() {
  tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_PANE" '#{cursor_x} #{cursor_y} #{cursor_flag}'
}

e2e_resize() {
  tmux -L "$E2E_SOCKET" resize-window -t e2e -x "$1" -y "$2" || e2e_fail "tmux resize-window $1 $2"
}

# Makes the reader draw its whole screen afresh at 80 x 25: the window goes too small (the
# reader's notice shows) and back. Each size is seen by the reader before the next comes, so
# that the last frame is the one for 80 x 25 (a change of size and its undoing in quick
# succession may reach the program late and out of step with the window).
e2e_repaint() {
  e2e_resize 60 20
  e2e_wait_text "manual needs a terminal of at least" 5
  e2e_resize 80 25
  e2e_wait_gone "manual needs a terminal of at least" 5
}

e2e_wait_text() {
  local text="$1" seconds="${2:-10}" i
  for i in $(seq 1 $((seconds * 20))); do
    if e2e_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  e2e_fail "the screen did not show \"$text\" within $seconds s"
}

e2e_wait_gone() {
  local text="$1" seconds="${2:-10}" i
  for i in $(seq 1 $((seconds * 20))); do
    if ! e2e_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  e2e_fail "the screen still shows \"$text\" after $seconds s"
}

e2e_wait_exit() {
  local seconds="${1:-10}" i
  for i in $(seq 1 $((seconds * 20))); do
    if [ -s "$E2E_RUN/status" ]; then
      E2E_STATUS="$(cat "$E2E_RUN/status")"
      return 0
    fi
    sleep 0.05
  done
  e2e_fail "the reader did not end within $seconds s"
}

# Records everything the reader writes to the terminal from now on into file $1, until
# e2e_output_stop.
e2e_output_start() {
  : >"$1"
  tmux -L "$E2E_SOCKET" pipe-pane -o -t "$E2E_PANE" "cat >>'$1'" || e2e_fail "tmux pipe-pane"
}

e2e_output_stop() {
  tmux -L "$E2E_SOCKET" pipe-pane -t "$E2E_PANE" || e2e_fail "tmux pipe-pane (stop)"
}

# What the reader wrote on its standard error.
e2e_stderr() {
  cat "$E2E_RUN/stderr" 2>/dev/null
}

e2e_running() {
  kill -0 "$E2E_PID" 2>/dev/null && [ ! -s "$E2E_RUN/status" ]
}

# User plus system time of the reader so far, in clock ticks (fields 14 and 15 of
# /proc/PID/stat, counted after the command name, which may hold spaces).
e2e_cpu_ticks() {
  local stat
  stat="$(cat "/proc/$E2E_PID/stat" 2>/dev/null)" || e2e_fail "the reader (pid $E2E_PID) is gone"
  stat="${stat##*) }"
  # After the name: state is field 3, utime field 14, stime field 15.
  echo "$stat" | awk '{ print $12 + $13 }'
}

# The reader's help line, the one text its last screen keeps.
E2E_HELP_LINE="       Use Arrow keys, PgUp, PgDn, Home, keys. Escape to end, P to print"

# The terminal modes after the run must be the ones before it, and the screen must not keep
# what the reader showed: it is blank, or where the terminal has no alternate screen it keeps the
# reader's last screen, cleared but for the help line. The cursor stands at the start of a line
# of its own below everything left, where the shell's prompt goes. $1, when given, is a line the
# shell itself may have written after the end (its report of a signal, such as "Terminated").
e2e_expect_tty_restored() {
  local shell_line="${1:-}" before after screen left column row below
  before="$(cat "$E2E_RUN/stty.before")"
  after="$(cat "$E2E_RUN/stty.after")"
  [ -n "$before" ] || e2e_fail "no terminal modes recorded before the run"
  [ "$before" = "$after" ] || e2e_fail "terminal modes not restored: before $before, after $after"
  screen="$(e2e_screen | sed 's/ *$//')"
  left="$(printf '%s\n' "$screen" | grep -v '^$' | grep -vxF -e "$E2E_HELP_LINE" -e "${shell_line:-$E2E_HELP_LINE}")"
  [ -z "$left" ] || e2e_fail "text left on the screen after the end: [$left]"
  read -r column row _ <<<"$(e2e_cursor)"
  [ "$column" = 0 ] || e2e_fail "the cursor ended in column $((column + 1)), not at a line's start"
  below="$(printf '%s\n' "$screen" | tail -n +$((row + 1)) | tr -d '\n')"
  [ -z "$below" ] || e2e_fail "the cursor's line (row $((row + 1))) or one below it holds [$below]"
}

# Nothing is left in the terminal's input after the end: no answer to a query of the reader's
# reaches the shell. (The wrapper collects the input for a moment after the reader ended.)
e2e_expect_no_input_left() {
  local i
  for i in $(seq 1 100); do
    [ -e "$E2E_RUN/leftover" ] && break
    sleep 0.05
  done
  [ -e "$E2E_RUN/leftover" ] || e2e_fail "the input left after the end was not collected"
  [ ! -s "$E2E_RUN/leftover" ] ||
    e2e_fail "input left for the shell after the end: [$(od -An -c "$E2E_RUN/leftover" | tr -s ' ')]"
}

e2e_expect_eq() {
  local what="$1" expected="$2" actual="$3"
  [ "$expected" = "$actual" ] || e2e_fail "$what: expected [$expected], got [$actual]"
}

e2e_pass() {
  echo "PASS: $(basename "$0")${1:+ ($1)}"
}
