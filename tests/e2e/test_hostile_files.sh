#!/usr/bin/env bash
# Hostile manuals end in a defined screen or a clean exit, with the terminal restored: a binary
# file, an empty file, a 40,000-character line, LF-only line ends, a directory in the manual's
# place, a manual the user may not read, and keys typed before the reader started.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
export LC_ALL=C.UTF-8
reader="$E2E_BIN"

inside() { e2e_row "$1" | sed 's/^.//; s/.$//; s/ *$//'; }

# Ends the run in hand with the key given and checks the clean end.
finish() {
  e2e_keys "$1"
  e2e_wait_exit
  e2e_expect_eq "$2: exit status" 0 "$E2E_STATUS"
  e2e_expect_eq "$2: standard error" "" "$(e2e_stderr)"
  e2e_expect_tty_restored
  e2e_stop
}

# --- a binary file: pseudo-random bytes, the same on every run, shown as glyphs, searched, scrolled
dir="$(e2e_dir)"
perl -e 'srand(7); print map { chr(int(rand(256))) } 1 .. 30000' >"$dir/MANUAL.TXT"
e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_keys PageDown End Home F3
e2e_wait_text "Enter Search Text:"
e2e_text "zq"
e2e_keys Enter
sleep 0.5
if e2e_screen | grep -qF "Match not found!"; then e2e_keys Space; fi
e2e_wait_gone "Enter Search Text:"
finish Escape "binary file"

# --- an empty file: the frame with an empty window
dir="$(e2e_dir)"
: >"$dir/MANUAL.TXT"
e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_expect_eq "empty file: first row" "" "$(inside 2)"
e2e_keys Down PageDown End Up
sleep 0.3
e2e_expect_eq "empty file: last row" "" "$(inside 23)"
finish Escape "empty file"

# --- one line of 40,000 characters: longer than a string may be, so the memory message
dir="$(e2e_dir)"
{ printf 'first line\r\n'; perl -e 'print "x" x 40000'; printf '\r\nlast line\r\n'; } >"$dir/MANUAL.TXT"
e2e_start "$dir"
e2e_wait_text "PRESS ANY KEY TO END"
e2e_expect_eq "long line: message" "$E2E_MEMORY_MESSAGE" "$(e2e_message)"
finish Down "long line"

# --- LF line ends only: the whole file is one line, shown and scrolled sideways
dir="$(e2e_dir)"
printf 'alpha\nbeta\ngamma\n' >"$dir/MANUAL.TXT"
e2e_start "$dir"
e2e_wait_text "[ MANUAL.TXT ]"
e2e_expect_eq "LF-only: one line" "alpha◙beta◙gamma◙" "$(inside 2)"
e2e_expect_eq "LF-only: nothing below" "" "$(inside 3)"
e2e_keys Right Right
sleep 0.3
e2e_expect_eq "LF-only: scrolled" "pha◙beta◙gamma◙" "$(inside 2)"
finish Escape "LF-only file"

# --- a directory named MANUAL.TXT: the generic message
dir="$(e2e_dir)"
mkdir "$dir/MANUAL.TXT"
e2e_start "$dir"
e2e_wait_text "PRESS ANY KEY TO END"
e2e_expect_eq "directory: message" "$E2E_GENERIC_MESSAGE" "$(e2e_message)"
finish F1 "directory"

# --- a manual the user may not read: the generic message. Root reads any file, so there the
# reader runs as the unprivileged user nobody, from a copy that nobody may run wherever the build
# tree is.
dir="$(e2e_dir)"
chmod 755 "$dir" "$E2E_WORK"
printf 'secret\r\n' >"$dir/MANUAL.TXT"
chmod 000 "$dir/MANUAL.TXT"
if [ "$(id -u)" = 0 ]; then
  install -m 755 "$reader" "$E2E_WORK/manual-as-nobody"
  E2E_BIN="$(e2e_launcher as-nobody.sh "exec setpriv --reuid=65534 --regid=65534 --clear-groups '$E2E_WORK/manual-as-nobody'")"
fi
e2e_start "$dir"
e2e_wait_text "PRESS ANY KEY TO END"
e2e_expect_eq "unreadable: message" "$E2E_GENERIC_MESSAGE" "$(e2e_message)"
finish Escape "unreadable manual"
E2E_BIN="$reader"

# --- keys typed before the reader started are read once it starts
dir="$(e2e_dir)"
for i in $(seq 1 60); do printf 'Line %d\r\n' "$i"; done >"$dir/MANUAL.TXT"
# (Not echoed by the terminal meanwhile, so that the screen after the end is the reader's.)
E2E_BIN="$(e2e_launcher late.sh "stty -echo; sleep 1; stty echo; exec '$reader'")"
e2e_start "$dir"
e2e_keys PageDown Down
e2e_wait_text "[ MANUAL.TXT ]" 15
e2e_wait_text "Line 24"
e2e_expect_eq "typed ahead: first row" "Line 24" "$(inside 2)"
finish Escape "typed-ahead keys"
E2E_BIN="$reader"

e2e_pass
