#!/usr/bin/env bash
# Odd things in the manual's place never stall the reader: a FIFO that a writer holds open and a
# link to the terminal device are refused like a directory (the generic message), so that keys
# and signals are answered at once; a directory or a dangling link named exactly manual.txt does
# not hide a regular MANUAL.TXT beside it; and memory that runs out in the viewer ends in the
# memory message with status 0.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
export LC_ALL=C.UTF-8
reader="$E2E_BIN"

# --- a FIFO held open by a writer: Escape and SIGTERM each end the reader within a second
dir="$(e2e_dir)"
mkfifo "$dir/MANUAL.TXT"
# Opened for reading and writing, so that the writer need not wait for a reader. It goes when the
# test does, however that ends: a reader stuck on the FIFO would be stuck until then.
sleep 1000 <>"$dir/MANUAL.TXT" >/dev/null 2>&1 &
writer=$!
trap 'kill "$writer" 2>/dev/null; e2e_cleanup' EXIT
e2e_start "$dir"
e2e_wait_text "PRESS ANY KEY TO END"
e2e_expect_eq "FIFO: message" "$E2E_GENERIC_MESSAGE" "$(e2e_message)"
e2e_keys Escape
e2e_wait_exit 1
e2e_expect_eq "FIFO, Escape: exit status" 0 "$E2E_STATUS"
e2e_expect_tty_restored
e2e_stop

e2e_start "$dir"
e2e_wait_text "PRESS ANY KEY TO END"
kill -s TERM "$E2E_PID"
e2e_wait_exit 1
e2e_expect_eq "FIFO, SIGTERM: exit status" $((128 + 15)) "$E2E_STATUS"
e2e_expect_tty_restored Terminated
e2e_stop
kill "$writer"
wait "$writer" 2>/dev/null

# --- the terminal itself as the manual: refused, so typed keys stay keys
dir="$(e2e_dir)"
ln -s /dev/tty "$dir/MANUAL.TXT"
e2e_start "$dir"
e2e_wait_text "PRESS ANY KEY TO END"
e2e_expect_eq "terminal device: message" "$E2E_GENERIC_MESSAGE" "$(e2e_message)"
e2e_keys x
e2e_wait_exit 1
e2e_expect_eq "terminal device: exit status" 0 "$E2E_STATUS"
e2e_expect_tty_restored
e2e_stop

# --- a directory, then a dangling link, named exactly manual.txt beside a regular MANUAL.TXT
for kind in directory link; do
  dir="$(e2e_dir)"
  printf 'The real manual\r\n' >"$dir/MANUAL.TXT"
  if [ "$kind" = directory ]; then mkdir "$dir/manual.txt"; else ln -s nowhere "$dir/manual.txt"; fi
  e2e_start "$dir"
  e2e_wait_text "[ MANUAL.TXT ]"
  e2e_expect_eq "$kind beside MANUAL.TXT: first line" "The real manual" \
    "$(e2e_row 2 | sed 's/^.//; s/.$//; s/ *$//')"
  e2e_keys Escape
  e2e_wait_exit
  e2e_expect_eq "$kind beside MANUAL.TXT: exit status" 0 "$E2E_STATUS"
  e2e_expect_tty_restored
  e2e_stop
done

# --- out of memory in the viewer. The address space the reader needs to show a one-line manual
# is measured first; with a little more than that, 39 lines of 32,002 characters (22 of them in
# the window at once, about 700 KB) do not fit, and the memory message must.
dir="$(e2e_dir)"
printf 'small\r\n' >"$dir/MANUAL.TXT"
e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"
peak="$(awk '/^VmPeak:/ { print $2 }' "/proc/$E2E_PID/status")"
[ -n "$peak" ] || e2e_fail "no VmPeak for the reader"
e2e_keys Escape
e2e_wait_exit
e2e_stop
limit=$((peak + 400))
perl -e 'print "y" x 32002, "\r\n" for 1 .. 39' >"$dir/MANUAL.TXT"
E2E_BIN="$(e2e_launcher limited.sh "ulimit -v $limit && exec '$reader'")"
e2e_start "$dir"
e2e_wait_text "PRESS ANY KEY TO END"
e2e_expect_eq "out of memory (limit $limit KB): message" "$E2E_MEMORY_MESSAGE" "$(e2e_message)"
e2e_keys Down
e2e_wait_exit
e2e_expect_eq "out of memory: exit status" 0 "$E2E_STATUS"
e2e_expect_eq "out of memory: standard error" "" "$(e2e_stderr)"
e2e_expect_tty_restored
E2E_BIN="$reader"

e2e_pass
